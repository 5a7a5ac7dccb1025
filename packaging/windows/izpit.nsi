; The Windows installer of Izpit for a lab: the programs, Start-menu entries in Bulgarian, and
; C:\TEST on the system drive with the rights a student's account needs. Silent with /S, for
; installing many machines at once. Built by scripts/windows:
;   makensis -DVERSION=1.36 -DDIST=<folder of the .exe files> -DOUTFILE=<setup.exe> izpit.nsi
; A 64-bit installer for 64-bit programs: a 32-bit Windows refuses it at once.
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Izpit"
!define MENU "$SMPROGRAMS\Изпит"

Name "Изпит ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Izpit"
RequestExecutionLevel admin
BrandingText "Изпит ${VERSION}"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Bulgarian"

Var Test

Section
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "${DIST}\izpit.exe"
    File "${DIST}\izpit-setup.exe"
    File "${DIST}\izpit-content.exe"
    File "${DIST}\izpit-pack.exe"
    File "${DIST}\izpit-results.exe"
    File "${DIST}\izpit-editor.exe"
    File "${DIST}\README.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; TEST at the root of the system drive; every student account creates, replaces and deletes
    ; the lock and result files there, also those an earlier student left. *S-1-5-32-545 is the
    ; group Users in any language of Windows.
    StrCpy $Test "$WINDIR" 3
    StrCpy $Test "$TestTEST"
    CreateDirectory "$Test"
    nsExec::ExecToLog 'icacls "$Test" /grant *S-1-5-32-545:(OI)(CI)M'
    Pop $0

    CreateDirectory "${MENU}"
    ; A shortcut starts in the folder that is current when it is made: the test finds its
    ; configuration in TEST at the root of that drive.
    SetOutPath "$Test"
    CreateShortCut "${MENU}\Изпит (примерен тест).lnk" "$INSTDIR\izpit.exe"
    CreateShortCut "${MENU}\Резултати.lnk" "$INSTDIR\izpit-results.exe" '"$Test"'
    CreateShortCut "${MENU}\Редактор на тестове.lnk" "$INSTDIR\izpit-editor.exe"
    CreateShortCut "${MENU}\Команден ред на учителя.lnk" "$SYSDIR\cmd.exe" \
        '/k set "PATH=$INSTDIR;%PATH%" && izpit-setup --help'
    ; The machine check from where the test starts; the window stays open to read, and the
    ; report is saved beside it in TEST.
    CreateShortCut "${MENU}\Проверка на компютъра.lnk" "$SYSDIR\cmd.exe" \
        '/k ""$INSTDIR\izpit-setup.exe" check"'
    SetOutPath "$INSTDIR"
    CreateShortCut "${MENU}\Ръководство.lnk" "$INSTDIR\README.txt"
    CreateShortCut "${MENU}\Премахване на Изпит.lnk" "$INSTDIR\uninstall.exe"

    WriteRegStr HKLM "${KEY}" "DisplayName" "Изпит"
    WriteRegStr HKLM "${KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${KEY}" "Publisher" "Izpit"
    WriteRegStr HKLM "${KEY}" "DisplayIcon" "$INSTDIR\izpit.exe"
    WriteRegStr HKLM "${KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    Delete "$INSTDIR\izpit.exe"
    Delete "$INSTDIR\izpit-setup.exe"
    Delete "$INSTDIR\izpit-content.exe"
    Delete "$INSTDIR\izpit-pack.exe"
    Delete "$INSTDIR\izpit-results.exe"
    Delete "$INSTDIR\izpit-editor.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    RMDir /r "${MENU}"
    DeleteRegKey HKLM "${KEY}"
    ; C:\TEST stays: it holds the configurations and the students' results.
SectionEnd
