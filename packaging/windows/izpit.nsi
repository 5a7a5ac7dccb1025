; The Windows installer of Izpit for a lab: the programs, Start-menu entries in Bulgarian, and
; C:\TEST on the system drive with the rights a student's account needs. Silent with /S, for
; installing many machines at once. Built by scripts/windows:
;   makensis -DVERSION=1.36 -DDIST=<folder of the .exe files> -DOUTFILE=<setup.exe> izpit.nsi
; A 64-bit installer for 64-bit programs: a 32-bit Windows refuses it at once.
; Over an installed Izpit, newer or older, it installs into the same folder: the installed
; version's own uninstaller takes its programs and Start-menu entries first, so nothing of the
; old version stays behind and there is one entry for removal. C:\TEST is never touched.
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WordFunc.nsh"

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Izpit"
!define MENU "$SMPROGRAMS\Изпит"

Name "Изпит ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Izpit"
RequestExecutionLevel admin
BrandingText "Изпит ${VERSION}"

Var Test ; C:\TEST, on the system drive
Var Found ; the folder of an installed Izpit; empty when there is none
Var FoundVersion
Var Welcome

!define MUI_WELCOMEPAGE_TITLE "Инсталиране на Изпит ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "$Welcome"
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_PRE skipDirectoryOnUpgrade
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "Изпит ${VERSION} е инсталиран"
!define MUI_FINISHPAGE_TEXT "Програмите са в папката$\r$\n$INSTDIR$\r$\n$\r$\nВ менюто \
„Старт“ е папката „Изпит“: примерният тест, редакторът на тестове, резултатите, командният ред \
на учителя, проверката на компютъра и ръководството.$\r$\n$\r$\nТестовете четат настройките си \
от $Test и записват там резултатите. Всеки потребител може да създава, променя и изтрива \
файлове в нея."
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "Програмите на Изпит от папката по-долу и папката „Изпит“ \
в менюто „Старт“ ще бъдат премахнати. $Test се запазва: в нея са настройките на тестовете \
и резултатите на учениците. $_CLICK"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "Изпит е премахнат"
!define MUI_FINISHPAGE_TEXT "$Test остава с настройките на тестовете и резултатите на \
учениците. Ако вече не са нужни, изтрийте папката ръчно."
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "Bulgarian"

!macro findTest
    StrCpy $Test "$WINDIR" 3
    StrCpy $Test "$TestTEST"
!macroend

; A program of Izpit that runs can be neither replaced nor removed, and half an upgrade would
; leave neither version whole: the installer and the uninstaller change nothing while one runs,
; checked at the start and again when the work begins (one may be started between the pages).
; Windows refuses to open a running program for writing; opened and closed so, a file is
; unchanged.
!macro tryProgram folder name
    ${If} ${FileExists} "${folder}\${name}"
        ClearErrors
        FileOpen $R1 "${folder}\${name}" a
        ${If} ${Errors}
            StrCpy $R0 "${name}"
        ${Else}
            FileClose $R1
        ${EndIf}
    ${EndIf}
!macroend

!macro waitUntilClosed folder
    retry:
    StrCpy $R0 ""
    !insertmacro tryProgram "${folder}" izpit.exe
    !insertmacro tryProgram "${folder}" izpit-setup.exe
    !insertmacro tryProgram "${folder}" izpit-content.exe
    !insertmacro tryProgram "${folder}" izpit-pack.exe
    !insertmacro tryProgram "${folder}" izpit-results.exe
    !insertmacro tryProgram "${folder}" izpit-editor.exe
    ${If} $R0 != ""
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Програмата $R0 на Изпит е отворена на този \
компютър и докато работи, Изпит не може да бъде променян.$\r$\n$\r$\nЗатворете теста и \
другите програми на Изпит и опитайте отново. Нищо не е променено." /SD IDCANCEL IDRETRY retry
        SetErrorLevel 2
        Quit
    ${EndIf}
!macroend

Function .onInit
    !insertmacro findTest
    ReadRegStr $Found HKLM "${KEY}" "InstallLocation"
    ReadRegStr $FoundVersion HKLM "${KEY}" "DisplayVersion"
    ; An entry whose folder is gone (removed by hand) is only overwritten.
    ${If} $Found != ""
    ${AndIfNot} ${FileExists} "$Found\*.*"
        StrCpy $Found ""
    ${EndIf}
    ${If} $Found == ""
        StrCpy $Welcome "Изпит ${VERSION} ще бъде инсталиран на този компютър: примерният тест \
„Множества“, редакторът на тестове, инструментите на учителя и папката „Изпит“ в \
менюто „Старт“.$\r$\n$\r$\nСъздава се папката $Test, в която тестовете четат \
настройките си и записват резултатите.$\r$\n$\r$\n$(^ClickNext)"
        Return
    ${EndIf}
    StrCpy $INSTDIR $Found
    !insertmacro waitUntilClosed "$Found"
    ${VersionCompare} "$FoundVersion" "${VERSION}" $0
    ${If} $0 == 0
        StrCpy $Welcome "Изпит ${VERSION} вече е инсталиран в папката$\r$\n$Found$\r$\n$\r$\nТой \
ще бъде инсталиран отново в същата папка, с менюто „Изпит“ в „Старт“."
    ${ElseIf} $0 == 1
        ; Going back to an older version is allowed (a lab returns to the one it knew); the
        ; page says so, and by the window it takes "Напред" as on every install.
        StrCpy $Welcome "На този компютър е инсталиран Изпит $FoundVersion в папката$\r$\n\
$Found$\r$\n$\r$\nТой е по-нов и ще бъде заменен с по-стария Изпит ${VERSION} в същата \
папка: програмите и менюто „Изпит“ в „Старт“ се подменят."
    ${Else}
        StrCpy $Welcome "На този компютър е инсталиран Изпит $FoundVersion в папката$\r$\n\
$Found$\r$\n$\r$\nТой ще бъде заменен с Изпит ${VERSION} в същата папка: програмите и менюто \
„Изпит“ в „Старт“ се подменят."
    ${EndIf}
    StrCpy $Welcome "$Welcome$\r$\n$\r$\n$Test се запазва с всичко в нея: настройките на \
тестовете и резултатите на учениците.$\r$\n$\r$\n$(^ClickNext)"
FunctionEnd

; An upgrade goes into the installed version's folder, or there would be two.
Function skipDirectoryOnUpgrade
    ${If} $Found != ""
        Abort
    ${EndIf}
FunctionEnd

Section
    SetShellVarContext all
    ${If} $Found != ""
        !insertmacro waitUntilClosed "$Found"
        DetailPrint "Премахва се Изпит $FoundVersion от $Found ($Test се запазва)"
        ; Started in place (_?=) the uninstaller is awaited and leaves itself, overwritten below.
        ${If} ${FileExists} "$Found\uninstall.exe"
            ExecWait '"$Found\uninstall.exe" /S _?=$Found' $0
            ${If} $0 != 0
                DetailPrint "Програмата за премахване на Изпит $FoundVersion завърши с код $0"
            ${EndIf}
        ${EndIf}
    ${EndIf}
    ; The menu folder is written anew: an entry of an older layout must not stay behind.
    RMDir /r "${MENU}"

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
    ; group Users in any language of Windows. A folder already there keeps what is in it.
    ${If} ${FileExists} "$Test\*.*"
        DetailPrint "$Test се запазва с всичко в нея"
    ${EndIf}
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

Function un.onInit
    !insertmacro findTest
    !insertmacro waitUntilClosed "$INSTDIR"
FunctionEnd

Section "Uninstall"
    !insertmacro waitUntilClosed "$INSTDIR"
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
    DetailPrint "$Test се запазва: в нея са настройките на тестовете и резултатите на учениците"
SectionEnd
