; The Windows installer (make package): both programs and the technicians'
; README, for the user alone, with no administrator rights (service laptops
; are often locked down). A Start-menu entry starts the desktop app in
; Documents\QMScaleService, where its LOG.TXT and CPSTORE.TXT go; an
; uninstaller takes the programs away again and leaves that folder's files.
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

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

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
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\qmss.exe,0"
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
  ; The technicians' LOG.TXT and CPSTORE.TXT stay; an empty folder goes.
  RMDir "${WORKFOLDER}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
