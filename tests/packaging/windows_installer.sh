#!/usr/bin/env bash
# The Windows installer under Wine, as a lab's administrator meets it: a silent install and
# removal; then an older version installed and the students' files put into C:\TEST, the newer
# one installed over it silently; while one of its programs runs, neither the older installer nor
# the uninstaller changes anything, silently or by the window; then the older one back over the
# newer silently, the newer one by its window, the older one by its window, the newer one
# silently again, and the removal by its window. After each step the programs are exactly the
# installed version's, byte for byte, the Start-menu folder holds exactly its entries, there is
# one entry for removal with its version, and C:\TEST holds what it held, byte for byte. The
# pages of the windows are kept as screenshots to look at.
#   tests/packaging/windows_installer.sh INSTALLER DIST WORK
# INSTALLER was made by makensis from packaging/windows/izpit.nsi and the programs in DIST; WORK
# is a folder for the older installer and the screenshots. Run by scripts/windows, with WINEPREFIX
# (a prefix of its own: Izpit is installed and removed there) and DISPLAY (a screen without a
# window manager) set, and the prefix's wineserver running.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 INSTALLER DIST WORK" >&2; exit 2; }
installer=$(realpath "$1")
dist=$(realpath "$2")
work=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
nsi=$here/../../packaging/windows/izpit.nsi
: "${WINEPREFIX:?}" "${DISPLAY:?}"

drive_c=$WINEPREFIX/drive_c
programs="$drive_c/Program Files/Izpit"
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Изпит"
test_dir=$drive_c/TEST
uninstall='Software\Microsoft\Windows\CurrentVersion\Uninstall'
key="HKLM\\$uninstall\\Izpit"
shots=$work/screens
entries=("Изпит (примерен тест).lnk" "Команден ред на учителя.lnk" "Премахване на Изпит.lnk"
    "Проверка на компютъра.lnk" "Редактор на тестове.lnk" "Резултати.lnk" "Ръководство.lnk")
older=0.9.0
step=""
keys=() # by_window's key for each page; Enter where none is given

fail() {
    echo "windows installer, $step: $*" >&2
    exit 1
}
# A window left open by a failed step is closed with the test.
shown=""
trap '[ -z "$shown" ] || kill "$shown" 2>/dev/null || true' EXIT

# Nothing of an earlier, interrupted run: no Izpit, no C:\TEST.
wine reg delete "$key" /f >/dev/null 2>&1 || true
rm -rf "$programs" "$menu" "$test_dir" "$work"
mkdir -p "$work" "$shots"

# The older version: the same programs with other bytes, and one program and one Start-menu entry
# more, that the newer version no longer has.
mkdir "$work/older"
for f in "$dist"/*; do
    { cat "$f"; printf 'Izpit %s' "$older"; } >"$work/older/$(basename "$f")"
done
printf 'MZ an older program' >"$work/older/stara-programa.exe"
sed -e 's|^\( *\)File "${DIST}\\README.txt"|&\n\1File "${DIST}\\stara-programa.exe"|' \
    -e 's|^\( *\)Delete "$INSTDIR\\README.txt"|&\n\1Delete "$INSTDIR\\stara-programa.exe"|' \
    -e 's|^\( *\)CreateShortCut "${MENU}\\Ръководство.lnk".*|&\n\1CreateShortCut "${MENU}\\Стара програма.lnk" "$INSTDIR\\stara-programa.exe"|' \
    "$nsi" >"$work/older.nsi"
[ "$(grep -c 'stara-programa' "$work/older.nsi")" -eq 3 ] || {
    step="making the older installer"
    fail "izpit.nsi no longer has the lines the older version is made from"
}
# zlib: a fifth of lzma's time for the same test.
makensis -V2 "-XSetCompressor /FINAL zlib" -DVERSION="$older" -DDIST="$work/older" \
    -DOUTFILE="$work/izpit-setup-$older.exe" "$work/older.nsi" >"$work/makensis.log" 2>&1 ||
    { cat "$work/makensis.log" >&2; step="making the older installer"; fail "makensis failed"; }
older_installer=$work/izpit-setup-$older.exe

# Every entry for removal in the list of installed programs: the 64-bit and the 32-bit view of
# the machine's, and the user's.
removal_entries() {
    local view
    for view in "HKLM\\$uninstall" "HKLM\\Software\\Wow6432Node\\${uninstall#Software\\}" "HKCU\\$uninstall"; do
        rm -f "$work/entries.reg"
        wine reg export "$view" "$work/entries.reg" /y >/dev/null 2>&1 || continue
        iconv -f UTF-16 -t UTF-8 "$work/entries.reg" | tr -d '\r' | grep '^"DisplayName"=' || true
    done
}

# What C:\TEST holds: every file's path and SHA-256.
test_files() {
    (cd "$test_dir" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0r sha256sum)
}

# The installed programs, Start-menu entries and entry for removal are exactly those of the
# version whose files are in $1 ($2 its version, then its Start-menu entries), and C:\TEST
# holds what it held.
expect_installed() {
    local from=$1 version=$2
    shift 2
    local want_files got_files f
    want_files=$( (ls "$from"; echo uninstall.exe) | LC_ALL=C sort)
    got_files=$(ls "$programs" 2>/dev/null | LC_ALL=C sort)
    [ "$got_files" = "$want_files" ] || fail "the program folder holds [$(tr '\n' ' ' <<<"$got_files")]," \
        "not [$(tr '\n' ' ' <<<"$want_files")]"
    for f in "$from"/*; do
        cmp -s "$f" "$programs/$(basename "$f")" || fail "$(basename "$f") is not version $version's"
    done
    local want_menu got_menu
    want_menu=$(printf '%s\n' "$@" | LC_ALL=C sort)
    got_menu=$(ls "$menu" 2>/dev/null | LC_ALL=C sort)
    [ "$got_menu" = "$want_menu" ] || fail "the Start menu holds [$(tr '\n' ' ' <<<"$got_menu")]," \
        "not [$(tr '\n' ' ' <<<"$want_menu")]"
    local names
    names=$(removal_entries)
    [ "$names" = '"DisplayName"="Изпит"' ] || fail "the entries for removal are [$names], not one"
    installed_version_is "$version" || fail "the entry for removal is not version $version's"
    expect_test_kept
}

# The uninstaller goes on in a copy of itself after it returns, and the persistent wineserver
# never ends (wineserver -w would wait for ever): a removal is awaited by its result.
expect_removed() {
    wait_for '[ ! -e "$programs" ] && [ ! -e "$menu" ] && [ -z "$(removal_entries)" ]' || true
    [ ! -e "$programs" ] || fail "removal left $(ls "$programs" | tr '\n' ' ')"
    [ ! -e "$menu" ] || fail "removal left the Start-menu folder"
    [ -z "$(removal_entries)" ] || fail "removal left its entry"
    expect_test_kept
}

expect_test_kept() {
    [ -d "$test_dir" ] || fail "C:\\TEST is gone"
    [ "$(test_files)" = "$kept" ] || fail "C:\\TEST changed: $(diff <(echo "$kept") <(test_files) | tr '\n' ' ')"
}

# The screen once it has stopped changing and differs from the last page: the next page.
last_screen=""
screen_settled() {
    local previous="" now same=0
    for _ in $(seq 150); do
        import -window root -depth 8 "rgb:$work/screen.rgb" 2>/dev/null || true
        now=$(md5sum <"$work/screen.rgb")
        if [ "$now" = "$previous" ] && [ "$now" != "$last_screen" ]; then
            same=$((same + 1))
            if [ "$same" -ge 2 ]; then
                last_screen=$now
                return 0
            fi
        else
            same=0
        fi
        previous=$now
        sleep 0.4
    done
    return 1
}

# The shown window of the program whose file is named $1: its X class.
visible_window() {
    { xdotool search --onlyvisible --class "^$1\$" 2>/dev/null || true; } | head -n 1
}

# Runs a program with a window and goes through its pages with Enter, each page's screen kept as
# $shots/<name>-<n>.png: $1 the name, $2 the file name of the program that shows the window (the
# uninstaller shows it from a copy of itself), then for each page a condition it waits for before the page
# counts as shown ("" for none: a page that differs from the last one), then -- and the program
# with its arguments. The conditions tell a page that comes after work from one that only paused.
by_window() {
    local name=$1 class=$2
    shift 2
    local conditions=()
    while [ "$1" != "--" ]; do
        conditions+=("$1")
        shift
    done
    shift
    last_screen=""
    wine "$@" >/dev/null 2>&1 &
    shown=$!
    local window="" n condition
    for _ in $(seq 100); do
        window=$(visible_window "$class")
        [ -n "$window" ] && break
        sleep 0.3
    done
    [ -n "$window" ] || fail "no window"
    n=0
    for condition in "${conditions[@]}"; do
        n=$((n + 1))
        if [ -n "$condition" ]; then
            wait_for "$condition" || fail "page $n: $condition never held"
        fi
        screen_settled || fail "page $n never settled"
        import -window root "$shots/$name-$n.png"
        window=$(visible_window "$class")
        [ -n "$window" ] || fail "the window closed before page $n"
        xdotool windowfocus "$window" 2>/dev/null || true
        xdotool key "${keys[$((n - 1))]:-Return}"
    done
    for _ in $(seq 100); do
        [ -z "$(visible_window "$class")" ] && return 0
        sleep 0.3
    done
    fail "the window is still open after $n pages"
}

wait_for() {
    for _ in $(seq 240); do
        eval "$1" && return 0
        sleep 0.5
    done
    return 1
}

# An uninstaller's copy of itself still runs in this prefix.
uninstaller_running() {
    local pid
    for pid in $(pgrep -x Un.exe); do
        [ "$(ps -o stat= -p "$pid" | cut -c1)" != Z ] || continue
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
    done
    return 1
}

installed_version_is() {
    wine reg query "$key" /v DisplayVersion 2>/dev/null | tr -d '\r' | grep -q "REG_SZ *$1\$"
}

started=$(date +%s)
version=${installer##*/izpit-setup-}
version=${version%.exe}

step="a first silent install"
wine "$installer" /S
kept=""
expect_installed "$dist" "$version" "${entries[@]}"
step="a silent removal"
wine "$programs/uninstall.exe" /S
expect_removed

step="the older version, silently"
wine "$older_installer" /S
expect_installed "$work/older" "$older" "${entries[@]}" "Стара програма.lnk"

# What a lab has in C:\TEST: a configuration, results, a lock a killed run left, older results in
# a folder of their own. An entry put into the menu by hand goes with the menu.
cp "$here/../fixtures/results/proba07.CSV" "$here/../fixtures/results/proba012.TXT" "$test_dir/"
head -c 700 /dev/urandom >"$test_dir/PROBA.CFG"
: >"$test_dir/proba.lck"
mkdir "$test_dir/стари"
cp "$here/../fixtures/results/proba07.CSV" "$test_dir/стари/proba03.CSV"
kept=$(test_files)
cp "$menu/Резултати.lnk" "$menu/Ръчно добавен.lnk"

step="the newer version over the older, silently"
wine "$installer" /S
expect_installed "$dist" "$version" "${entries[@]}"

# While a program of Izpit runs from the program folder, nothing is replaced or removed: silently
# the installer ends with code 2 and the uninstaller ends too, by the window each says which
# program to close (the box's buttons are Windows' own: Retry, Cancel under Wine), and Escape
# leaves everything as it was.
step="the older version while the newer one's izpit-results.exe runs"
wine "$programs/izpit-results.exe" >/dev/null 2>&1 &
running=$!
wait_for '[ -n "$(visible_window izpit-results.exe)" ]' || fail "izpit-results.exe did not start"
code=0
wine "$older_installer" /S || code=$?
[ "$code" -eq 2 ] || fail "the installer ended with code $code, not 2"
expect_installed "$dist" "$version" "${entries[@]}"
keys=(Escape)
by_window in-use-install "${older_installer##*/}" "" -- "$older_installer"
expect_installed "$dist" "$version" "${entries[@]}"
step="the removal while izpit-results.exe runs"
wine "$programs/uninstall.exe" /S
wait_for '! uninstaller_running' || fail "the uninstaller never ended"
expect_installed "$dist" "$version" "${entries[@]}"
by_window in-use-removal "[Uu]n\.exe" "" -- "$programs/uninstall.exe"
keys=()
expect_installed "$dist" "$version" "${entries[@]}"
kill "$running"
wait "$running" 2>/dev/null || true

step="the older version back over the newer, silently"
wine "$older_installer" /S
expect_installed "$work/older" "$older" "${entries[@]}" "Стара програма.lnk"

# By the window: the welcome page, that names the installed version and C:\TEST kept, and the
# last page; the folder is the installed one's, so there is no page for it.
step="the newer version over the older, by its window"
by_window upgrade "${installer##*/}" "" "installed_version_is $version" -- "$installer"
expect_installed "$dist" "$version" "${entries[@]}"

# Back to the older one by the window: the welcome page says it is older.
step="the older version back over the newer, by its window"
by_window downgrade "${older_installer##*/}" "" "installed_version_is $older" -- "$older_installer"
expect_installed "$work/older" "$older" "${entries[@]}" "Стара програма.lnk"

step="the newer version over the older, silently, again"
wine "$installer" /S
expect_installed "$dist" "$version" "${entries[@]}"

# By the window: the page that says what goes and that C:\TEST stays, and the last page.
step="the removal, by its window"
by_window removal "[Uu]n\.exe" "" "[ ! -e \"\$programs/izpit.exe\" ] && ! wine reg query \"\$key\" >/dev/null 2>&1" \
    -- "$programs/uninstall.exe"
expect_removed
# The tests after this one find C:\TEST as a removal leaves it on a new machine: empty.
find "$test_dir" -mindepth 1 -delete

echo "windows: the installer installs, upgrades over an older version and back, and removes," \
    "silently and by its window, and C:\\TEST keeps its files ($(($(date +%s) - started)) s;" \
    "screens in $shots)"
