; The setup of Korvalla Editor for the current user, without administrator rights. makensis is given
; VERSION, APP_ID, STAGE (the folder of the program and its files), FILES (their list, from
; installed-files.sh), LICENCE_PAGE, ESTIMATED_SIZE (in KiB), ICON and OUTFILE.
; A 64-bit setup for a 64-bit program (and for wine without its 32-bit half).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "${FILES}"

!define NAME "Korvalla Editor"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"
; Qt's file dialog keeps its last folder under this key, which every Qt program shares.
!define QT_SETTINGS_KEY "Software\QtProject"

Name "${NAME} ${VERSION}"
BrandingText "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${NAME} setup"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 The Korvalla Editor developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; Drawn from the program's icon (app/icons/128.png) on the icon's greens.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${__FILEDIR__}\wizard.bmp"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${__FILEDIR__}\wizard.bmp"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TITLE "Welcome to ${NAME} ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "This will install ${NAME} ${VERSION} for you alone, without administrator rights: the editor of the Korvalla games' save states.$\r$\n$\r$\nClose ${NAME} before you go on, if it runs.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_HEADER_TEXT "Licences"
!define MUI_PAGE_HEADER_SUBTEXT "What you may do with ${NAME} ${VERSION} and the parts it carries."
!define MUI_LICENSEPAGE_TEXT_TOP "The licences of ${NAME} and of the parts it carries:"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "These licences let you use, copy and share the program; they ask nothing of you to use it."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${LICENCE_PAGE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; Started from the player's Documents, as the Start-menu shortcut starts it.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Run ${NAME}"
!define MUI_FINISHPAGE_RUN_FUNCTION RunTheProgram
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The program holds a mutex named by its id while it runs (app/windows_platform_start.cpp), and its
; files can then be neither replaced nor removed: the setup and the uninstaller ask for it to be
; closed, with Retry and Cancel, before they change anything; silent, they end at once with status 2.
!macro WaitUntilTheProgramEnds
  ${Do}
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${APP_ID}") p .r0'
    ${If} $0 == 0
      ${Break}
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r0)'
    ${If} ${Silent}
      SetErrorLevel 2
      Quit
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${NAME} is running. Close it, then choose Retry." IDRETRY +3
    SetErrorLevel 2
    Quit
  ${Loop}
!macroend

Function .onInit
  !insertmacro WaitUntilTheProgramEnds
FunctionEnd

Function un.onInit
  !insertmacro WaitUntilTheProgramEnds
FunctionEnd

; An upgrade replaces every file or none: the new files are unpacked into a folder beside the
; installed one, the old ones are moved aside, and the new ones take their place. A file that another
; program holds open cannot be moved; then every file goes back where it was and nothing changes.
!define NEW "$INSTDIR.new"
!define OLD "$INSTDIR.old"

!macro MakeFolders FOLDER
  CreateDirectory "${OLD}\${FOLDER}"
  CreateDirectory "$INSTDIR\${FOLDER}"
!macroend
; $1 names the first installed file that could not be moved; once it is set, nothing more moves.
!macro MoveFromTo FROM TO FILE
  ${If} $1 == ""
    ClearErrors
    Rename "${FROM}\${FILE}" "${TO}\${FILE}"
    ${If} ${Errors}
      StrCpy $1 "$INSTDIR\${FILE}"
    ${EndIf}
  ${EndIf}
!macroend
!macro MoveOldAside FILE
  ${If} ${FileExists} "$INSTDIR\${FILE}"
    !insertmacro MoveFromTo "$INSTDIR" "${OLD}" "${FILE}"
  ${EndIf}
!macroend
!macro MoveNewIn FILE
  !insertmacro MoveFromTo "${NEW}" "$INSTDIR" "${FILE}"
!macroend
!macro TakeNewOut FILE
  ${IfNot} ${FileExists} "${NEW}\${FILE}"
  ${AndIf} ${FileExists} "$INSTDIR\${FILE}"
    Rename "$INSTDIR\${FILE}" "${NEW}\${FILE}"
  ${EndIf}
!macroend
!macro PutOldBack FILE
  ${If} ${FileExists} "${OLD}\${FILE}"
    Rename "${OLD}\${FILE}" "$INSTDIR\${FILE}"
  ${EndIf}
!macroend
!macro RemoveEmptyFolder FOLDER
  RMDir "${OLD}\${FOLDER}"
!macroend

; Whether a program holds FOLDER\FILE so that it could not be replaced or removed now: a program
; that runs from it or loaded it as a library, or one that keeps it open without sharing it. A file
; in use so can still be renamed, so each is asked for alone, writing, before anything moves; $1
; names the first such file. With ACCESS and SHARING those of a rename (DELETE, all), whether it
; could not even be renamed: a program keeps it open without sharing its deletion.
!macro FindFileHeld FOLDER FILE ACCESS SHARING
  ${If} $1 == ""
  ${AndIf} ${FileExists} "${FOLDER}\${FILE}"
    System::Call 'kernel32::CreateFileW(w "${FOLDER}\${FILE}", i ${ACCESS}, i ${SHARING}, p 0, i 3, i 0, p 0) p .r0 ?e'
    Pop $2
    ${If} $0 == -1
      ${If} $2 == 32
      ${OrIf} $2 == 33
        StrCpy $1 "${FOLDER}\${FILE}"
      ${EndIf}
    ${Else}
      System::Call 'kernel32::CloseHandle(p r0)'
    ${EndIf}
  ${EndIf}
!macroend
!macro FindInstalledFileInUse FILE
  !insertmacro FindFileHeld "$INSTDIR" "${FILE}" 0x40000000 0
!macroend
!macro FindOldFileInUse FILE
  !insertmacro FindFileHeld "${OLD}" "${FILE}" 0x40000000 0
!macroend
!macro FindInstalledFileFixed FILE
  !insertmacro FindFileHeld "$INSTDIR" "${FILE}" 0x10000 7
!macroend
!macro FindOldFileFixed FILE
  !insertmacro FindFileHeld "${OLD}" "${FILE}" 0x10000 7
!macroend

; Leaves the installed files as they were and ends with status 2, saying why ($0).
Function GiveUp
  !insertmacro ForEachInstalledFile TakeNewOut
  !insertmacro ForEachInstalledFile PutOldBack
  !insertmacro ForEachInstalledFolder RemoveEmptyFolder
  RMDir "${OLD}"
  RMDir /r "${NEW}"
  MessageBox MB_OK|MB_ICONSTOP "$0$\r$\n$\r$\nNothing was changed." /SD IDOK
  SetErrorLevel 2
  Quit
FunctionEnd

Function RunTheProgram
  SetOutPath "$DOCUMENTS"
  Exec '"$INSTDIR\korvalla-editor.exe"'
FunctionEnd

Section
  SetShellVarContext current
  RMDir /r "${NEW}"
  RMDir /r "${OLD}"
  ClearErrors
  SetOutPath "${NEW}"
  SetOverwrite try
  File /r "${STAGE}\*"
  WriteUninstaller "${NEW}\Uninstall.exe"
  ${If} ${Errors}
    StrCpy $0 "${NAME} ${VERSION} could not be unpacked into ${NEW}."
    Call GiveUp
  ${EndIf}
  SetOutPath "$INSTDIR"  ; the folder that was the output one could not be removed
  ; The program may have started since the setup opened, or another program loaded one of its files.
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${APP_ID}") p .r0'
  ${If} $0 != 0
    System::Call 'kernel32::CloseHandle(p r0)'
    StrCpy $0 "${NAME} started while the setup ran, so it could not be replaced. Close it, then run the setup again."
    Call GiveUp
  ${EndIf}
  StrCpy $1 ""
  !insertmacro ForEachInstalledFile FindInstalledFileInUse
  ${If} $1 != ""
    StrCpy $0 "$1 is in use by another program, so ${NAME} could not be replaced. Close that program, then run the setup again."
    Call GiveUp
  ${EndIf}
  CreateDirectory "${OLD}"
  !insertmacro ForEachInstalledFolder MakeFolders
  StrCpy $1 ""
  !insertmacro ForEachInstalledFile MoveOldAside
  ${If} $1 != ""
    StrCpy $0 "$1 is in use by another program, so ${NAME} could not be replaced. Close that program, then run the setup again."
    Call GiveUp
  ${EndIf}
  !insertmacro ForEachInstalledFile MoveNewIn
  ${If} $1 != ""
    StrCpy $0 "$1 could not be put in place."
    Call GiveUp
  ${EndIf}
  ; An old file that a program took up since cannot be removed: everything moves back instead. But a
  ; file that a program took up so that it cannot be renamed could not move back either: then the
  ; new files stay, and the old ones are left to the next setup.
  !insertmacro ForEachInstalledFile FindInstalledFileFixed
  !insertmacro ForEachInstalledFile FindOldFileFixed
  ${If} $1 == ""
    !insertmacro ForEachInstalledFile FindOldFileInUse
    ${If} $1 != ""
      StrCpy $0 "$1 is in use by another program, so ${NAME} could not be replaced. Close that program, then run the setup again."
      Call GiveUp
    ${EndIf}
  ${EndIf}
  RMDir /r "${OLD}"
  RMDir /r "${NEW}"
  ${If} ${FileExists} "${OLD}\*.*"
    MessageBox MB_OK|MB_ICONSTOP "${NAME} ${VERSION} is installed, but the old files in ${OLD} could not be removed. The next setup or uninstall removes them." /SD IDOK
    SetErrorLevel 2
  ${EndIf}

  ; A shortcut starts in the folder that is the output folder when it is made: the player's
  ; Documents, so that Load opens there and a new name makes no file among the program's own.
  SetOutPath "$DOCUMENTS"
  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\korvalla-editor.exe"
  ; Qt's key goes with the program only where the program was the first to make it; an upgrade
  ; keeps what the first install found.
  ClearErrors
  EnumRegKey $0 HKCU "${QT_SETTINGS_KEY}" 0
  ${If} ${Errors}
    StrCpy $0 1
  ${Else}
    ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "QtSettingsKeyIsOurs"
    IntOp $0 $0 + 0
  ${EndIf}
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "QtSettingsKeyIsOurs" $0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Korvalla Editor developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvalla-editor.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "$INSTDIR\README.txt"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${ESTIMATED_SIZE}
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Names, in $2, every installed file that is still there after its removal.
!macro RemoveInstalledFile FILE
  ; The uninstaller itself goes last, once everything else went.
  !if "${FILE}" != "Uninstall.exe"
  ClearErrors
  Delete "$INSTDIR\${FILE}"
  ${If} ${Errors}
    StrCpy $2 "$2$\r$\n$INSTDIR\${FILE}"
  ${EndIf}
  !endif
!macroend
!macro RemoveInstalledFolder FOLDER
  RMDir "$INSTDIR\${FOLDER}"
!macroend

; Removes what the setup put there, file by file, and the folders only when nothing else is left in
; them. Where a file cannot be removed, it says which, and keeps the uninstaller and its entry in the
; list of installed programs, so that the player can try again.
Section "Uninstall"
  SetShellVarContext current
  ; What a setup that could not finish left beside the folder.
  RMDir /r "$INSTDIR.old"
  RMDir /r "$INSTDIR.new"
  StrCpy $2 ""
  !insertmacro ForEachInstalledFile RemoveInstalledFile
  !insertmacro ForEachInstalledFolder RemoveInstalledFolder
  ${If} $2 != ""
    MessageBox MB_OK|MB_ICONSTOP "These files of ${NAME} could not be removed, as another program holds them open:$2$\r$\n$\r$\nClose that program, then uninstall again." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  ; The folder of per-user programs, which the setup may have made; left where it holds others.
  RMDir "$LOCALAPPDATA\Programs"
  Delete "$SMPROGRAMS\${NAME}.lnk"
  ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "QtSettingsKeyIsOurs"
  ${If} $0 == 1
    DeleteRegKey HKCU "${QT_SETTINGS_KEY}"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
