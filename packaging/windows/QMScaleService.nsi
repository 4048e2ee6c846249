; The Windows installer (make package): both programs and the technicians'
; README, for the user alone, with no administrator rights (service laptops
; are often locked down). A welcome page, the folder, and a finish page that
; offers to start the desktop app. A Start-menu entry starts the desktop app
; in Documents\QMScaleService, where its LOG.TXT and CPSTORE.TXT go; an
; uninstaller takes the programs away again, leaves that folder's files and
; says which it left.
;
; makensis -DVERSION=1.7.0 -DSTAGE=folder -DICON=file.ico -DOUTFILE=setup.exe
; (packaging/windows/CMakeLists.txt). Silent: setup.exe /S [/D=folder], and
; Uninstall.exe /S.
; The programs need 64-bit Windows; so does the installer (and Wine runs it
; without its 32-bit half).
Target amd64-unicode
!include "MUI2.nsh"

!define PRODUCT "Quelmark Electric Scale Service"
!define PUBLISHER "Quelmark Electric"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QMScaleService"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define WORKFOLDER "$DOCUMENTS\QMScaleService"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
; Per user: under the user's own programs folder, which needs no rights.
InstallDir "$LOCALAPPDATA\Programs\QMScaleService"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
ManifestDPIAware true

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright 2026 ${PUBLISHER}. All rights reserved."

; What the uninstaller leaves, for its finish page.
Var Kept

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!if /FileExists "${STAGE}\QMScaleService.exe"
  ; Started as the Start-menu entry starts it, in the working folder.
  !define MUI_FINISHPAGE_RUN
  !define MUI_FINISHPAGE_RUN_TEXT "Start QMScaleService"
  !define MUI_FINISHPAGE_RUN_FUNCTION StartDesktopApp
!endif
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "The programs are removed from the folder below. The folder ${WORKFOLDER} is kept with the files in it: the logs (LOG.TXT), received parameters (CPSTORE.TXT), the run record (RUNS.JSONL) and whatever else you saved there."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "QMScaleService is uninstalled"
!define MUI_FINISHPAGE_TEXT "$Kept"
!insertmacro MUI_UNPAGE_FINISH
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

!if /FileExists "${STAGE}\QMScaleService.exe"
Function StartDesktopApp
  ; The working folder is the current folder Exec starts the program in.
  CreateDirectory "${WORKFOLDER}"
  SetOutPath "${WORKFOLDER}"
  Exec '"$INSTDIR\QMScaleService.exe"'
FunctionEnd
!endif

Section "Install"
  SetOutPath "$INSTDIR"
  File "${STAGE}\qmss.exe"
  File "${STAGE}\README.txt"
!if /FileExists "${STAGE}\QMScaleService.exe"
  File "${STAGE}\QMScaleService.exe"
!endif
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The shortcut's working folder is the folder current when it is made.
  CreateDirectory "${WORKFOLDER}"
  SetOutPath "${WORKFOLDER}"
!if /FileExists "${STAGE}\QMScaleService.exe"
  CreateShortCut "${SHORTCUT}" "$INSTDIR\QMScaleService.exe" "" "$INSTDIR\QMScaleService.exe" 0
!else
  ; Until the desktop app is built for Windows: the command line, in a
  ; command prompt in the same folder.
  CreateShortCut "${SHORTCUT}" "$SYSDIR\cmd.exe" '/k "$INSTDIR\qmss.exe" --help' "$INSTDIR\qmss.exe" 0
!endif
  SetOutPath "$INSTDIR"

  ; Apps & features: the user's own entry.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
!if /FileExists "${STAGE}\QMScaleService.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\QMScaleService.exe,0"
!else
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\qmss.exe,0"
!endif
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\QMScaleService.exe"
  Delete "$INSTDIR\qmss.exe"
  Delete "$INSTDIR\README.txt"
  ; The settings the desktop app wrote beside itself go with it.
  Delete "$INSTDIR\QMScaleService.INI"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  ; The technicians' LOG.TXT, CPSTORE.TXT, RUNS.JSONL and files stay; the
  ; desktop app's own lock goes, and with it an otherwise empty folder.
  Delete "${WORKFOLDER}\QMScaleService.LOCK"
  RMDir "${WORKFOLDER}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  Call un.TellWhatIsKept
SectionEnd

; Lists what stays, in the details and on the finish page.
Function un.TellWhatIsKept
  StrCpy $Kept "The programs are removed."
  IfFileExists "${WORKFOLDER}\*.*" 0 settings
  StrCpy $Kept "$Kept$\r$\n$\r$\nKept: the folder ${WORKFOLDER}, with"
  DetailPrint "Kept: ${WORKFOLDER}"
  FindFirst $0 $1 "${WORKFOLDER}\*.*"
  StrCpy $2 0
  loop:
    StrCmp $1 "" done
    StrCmp $1 "." next
    StrCmp $1 ".." next
    IntOp $2 $2 + 1
    ; The first twelve by name; the count says how many more.
    IntCmp $2 12 0 0 next
    StrCpy $Kept "$Kept$\r$\n    $1"
    DetailPrint "Kept: ${WORKFOLDER}\$1"
  next:
    FindNext $0 $1
    Goto loop
  done:
  FindClose $0
  IntCmp $2 12 settings settings 0
  IntOp $2 $2 - 12
  StrCpy $Kept "$Kept$\r$\n    and $2 more"
  settings:
  ; Settings written where the program's folder could not take them.
  IfFileExists "$APPDATA\QMScaleService\QMScaleService.INI" 0 end
  StrCpy $Kept "$Kept$\r$\n$\r$\nKept: the settings $APPDATA\QMScaleService\QMScaleService.INI"
  DetailPrint "Kept: $APPDATA\QMScaleService\QMScaleService.INI"
  end:
FunctionEnd
