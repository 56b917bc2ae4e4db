; The Windows installer: the program for the whole machine under Program Files, a Start-menu
; entry, an uninstaller and, when chosen, the nightly unattended run in the Task Scheduler.
; Built by the Windows build (makensis -DPROGRAM=... -DOUTFILE=... -DVERSION=... -DSOURCE=...
; -DGUIDE=<the rendered operator's guide's folder>).
; Silent: /S installs the program, /S /TAREA the nightly task too.

; A 64-bit installer for the 64-bit program: it runs where the program runs.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Torvane 2000 - Copia de seguridad de Base de Datos"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\torvane-copia"
!define MENU_FOLDER "$SMPROGRAMS\Torvane 2000"
!define SHORTCUT "${MENU_FOLDER}\Copia de seguridad de Base de Datos.lnk"
!define TASK "Torvane 2000 - Copia de seguridad"
!define GUIDE_SHORTCUT "${MENU_FOLDER}\Guía del operador.lnk"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Torvane 2000\Copia de seguridad"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

!define MUI_ICON "${SOURCE}/torvane-copia.ico"
!define MUI_UNICON "${SOURCE}/torvane-copia.ico"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\torvane-copia.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Spanish"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_SPANISH} "ProductName" "Torvane 2000"
VIAddVersionKey /LANG=${LANG_SPANISH} "FileDescription" "Instalador de ${PRODUCT}"
VIAddVersionKey /LANG=${LANG_SPANISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SPANISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SPANISH} "LegalCopyright" "Torvane 2000"

Section "Programa" SecProgram
  SectionIn RO
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "/oname=torvane-copia.exe" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\desinstalar.exe"
  CreateDirectory "${MENU_FOLDER}"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\torvane-copia.exe"
  File "${GUIDE}/guia-del-operador.html"
  SetOutPath "$INSTDIR\imagenes"
  File "${GUIDE}/imagenes/*.png"
  CreateShortcut "${GUIDE_SHORTCUT}" "$INSTDIR\guia-del-operador.html"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Torvane 2000"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\torvane-copia.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\desinstalar.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\desinstalar.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Every night at 23:00 as the user who installs, while that user is logged on, so that the
; report of a failed backup reaches someone who can read it.
Section /o "Copia de seguridad nocturna (Programador de tareas)" SecTask
  InitPluginsDir
  FileOpen $0 "$PLUGINSDIR\tarea.xml" w
  FileWriteUTF16LE /BOM $0 '<?xml version="1.0" encoding="UTF-16"?>$\r$\n'
  FileWriteUTF16LE $0 '<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">$\r$\n'
  FileWriteUTF16LE $0 '  <RegistrationInfo><Description>Copia de seguridad nocturna de la base de datos de Torvane 2000</Description></RegistrationInfo>$\r$\n'
  FileWriteUTF16LE $0 '  <Triggers><CalendarTrigger><StartBoundary>2000-01-01T23:00:00</StartBoundary><ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay></CalendarTrigger></Triggers>$\r$\n'
  FileWriteUTF16LE $0 '  <Principals><Principal id="Autor"><LogonType>InteractiveToken</LogonType><RunLevel>LeastPrivilege</RunLevel></Principal></Principals>$\r$\n'
  FileWriteUTF16LE $0 '  <Settings><MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy><StartWhenAvailable>true</StartWhenAvailable><DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries><StopIfGoingOnBatteries>false</StopIfGoingOnBatteries><ExecutionTimeLimit>PT4H</ExecutionTimeLimit></Settings>$\r$\n'
  FileWriteUTF16LE $0 '  <Actions Context="Autor"><Exec><Command>"$INSTDIR\torvane-copia.exe"</Command><Arguments>EJECUCIONAUTOMATICA</Arguments></Exec></Actions>$\r$\n'
  FileWriteUTF16LE $0 '</Task>$\r$\n'
  FileClose $0
  nsExec::ExecToLog 'schtasks /Create /F /TN "${TASK}" /XML "$PLUGINSDIR\tarea.xml"'
  Pop $0
  ${If} $0 != 0
    DetailPrint "No se pudo crear la tarea programada (schtasks: $0)"
  ${EndIf}
SectionEnd

Function .onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/TAREA" $R1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecTask} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

; The stored values stay: they are the application's, and a later installation finds them.
Section "Uninstall"
  SetShellVarContext all
  nsExec::ExecToLog 'schtasks /Delete /F /TN "${TASK}"'
  Pop $0
  Delete "${SHORTCUT}"
  Delete "${GUIDE_SHORTCUT}"
  RMDir "${MENU_FOLDER}"
  Delete "$INSTDIR\torvane-copia.exe"
  Delete "$INSTDIR\desinstalar.exe"
  Delete "$INSTDIR\guia-del-operador.html"
  Delete "$INSTDIR\imagenes\*.png"
  RMDir "$INSTDIR\imagenes"
  RMDir "$INSTDIR"
  RMDir "$INSTDIR\.."
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
