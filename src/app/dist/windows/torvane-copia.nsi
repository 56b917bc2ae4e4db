; The Windows installer: the program for the whole machine under Program Files, a Start-menu
; entry, an uninstaller and, when chosen, the nightly unattended run in the Task Scheduler.
; Built by the Windows build (makensis -DPROGRAM=... -DREADME=... -DOUTFILE=... -DVERSION=...
; -DSOURCE=... -DGUIDE=<the rendered operator's guide's folder>). Silent: /S installs the
; program, /S /TAREA the nightly task too. An install whose nightly task could not be made
; says so: in a box when interactive, and as exit status 3 and a line in instalacion.log in the
; installed folder when silent.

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
!define GUIDE_SHORTCUT "${MENU_FOLDER}\Guía del operador.lnk"
!define TASK "Torvane 2000 - Copia de seguridad"
!define UNATTENDED_WORD "EJECUCIONAUTOMATICA"
!define LOG "$INSTDIR\instalacion.log"
; The task's definition stays beside the program: the task can be made again from it by hand.
!define TASK_XML "$INSTDIR\tarea-nocturna.xml"
; The program is installed, the nightly task is not.
!define EXIT_NO_TASK 3

Name "${PRODUCT}"
BrandingText "Torvane 2000 - Copia de seguridad ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Torvane 2000\Copia de seguridad"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

!define MUI_ICON "${SOURCE}/torvane-copia.ico"
!define MUI_UNICON "${SOURCE}/torvane-copia.ico"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The default title and run label name the whole product and do not fit the page.
!define MUI_FINISHPAGE_TITLE "Instalación terminada"
!define MUI_FINISHPAGE_TEXT "La copia de seguridad de Torvane 2000 quedó instalada.$\r$\n$\r$\nPulse Terminar para cerrar el asistente."
!define MUI_FINISHPAGE_RUN "$INSTDIR\torvane-copia.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Abrir la copia de seguridad ahora"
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
  File "/oname=README.txt" "${README}"
  WriteUninstaller "$INSTDIR\desinstalar.exe"
  CreateDirectory "${MENU_FOLDER}"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\torvane-copia.exe"
  File "${GUIDE}/guia-del-operador.html"
  SetOutPath "$INSTDIR\imagenes"
  File "${GUIDE}/imagenes/*.png"
  CreateShortcut "${GUIDE_SHORTCUT}" "$INSTDIR\guia-del-operador.html"
  FileOpen $9 "${LOG}" w
  FileWriteUTF16LE /BOM $9 "Programa instalado en $INSTDIR$\r$\n"
  FileClose $9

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
  FileOpen $0 "${TASK_XML}" w
  FileWriteUTF16LE /BOM $0 '<?xml version="1.0" encoding="UTF-16"?>$\r$\n'
  FileWriteUTF16LE $0 '<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">$\r$\n'
  FileWriteUTF16LE $0 '  <RegistrationInfo><Description>Copia de seguridad nocturna de la base de datos de Torvane 2000</Description></RegistrationInfo>$\r$\n'
  FileWriteUTF16LE $0 '  <Triggers><CalendarTrigger><StartBoundary>2000-01-01T23:00:00</StartBoundary><ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay></CalendarTrigger></Triggers>$\r$\n'
  FileWriteUTF16LE $0 '  <Principals><Principal id="Autor"><LogonType>InteractiveToken</LogonType><RunLevel>LeastPrivilege</RunLevel></Principal></Principals>$\r$\n'
  FileWriteUTF16LE $0 '  <Settings><MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy><StartWhenAvailable>true</StartWhenAvailable><DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries><StopIfGoingOnBatteries>false</StopIfGoingOnBatteries><ExecutionTimeLimit>PT4H</ExecutionTimeLimit></Settings>$\r$\n'
  FileWriteUTF16LE $0 '  <Actions Context="Autor"><Exec><Command>"$INSTDIR\torvane-copia.exe"</Command><Arguments>${UNATTENDED_WORD}</Arguments></Exec></Actions>$\r$\n'
  FileWriteUTF16LE $0 '</Task>$\r$\n'
  FileClose $0
  nsExec::ExecToStack 'schtasks /Create /F /TN "${TASK}" /XML "${TASK_XML}"'
  Pop $0
  Pop $1
  FileOpen $9 "${LOG}" a
  FileSeek $9 0 END
  ${If} $0 == 0
    FileWriteUTF16LE $9 "Tarea programada creada: ${TASK}$\r$\n"
    FileClose $9
  ${Else}
    ; Told where the operator looks: a progress line would scroll away with its page.
    StrCpy $2 "No se pudo crear la tarea programada $\"${TASK}$\" (schtasks terminó con $0)"
    ${If} $1 != ""
      StrCpy $2 "$2: $1"
    ${EndIf}
    FileWriteUTF16LE $9 "$2$\r$\n"
    FileClose $9
    DetailPrint "$2"
    SetErrorLevel ${EXIT_NO_TASK}
    MessageBox MB_OK|MB_ICONEXCLAMATION "$2$\r$\n$\r$\nEl programa quedó instalado, pero la copia nocturna no se hará hasta que exista la tarea. Para crearla a mano, ejecute en un símbolo del sistema abierto como administrador:$\r$\n$\r$\nschtasks /Create /TN $\"${TASK}$\" /XML $\"${TASK_XML}$\"$\r$\n$\r$\no cree en el Programador de tareas una tarea diaria a las 23:00 que inicie $\"$INSTDIR\torvane-copia.exe$\" con el argumento ${UNATTENDED_WORD}." /SD IDOK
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
  Delete "$INSTDIR\README.txt"
  Delete "${LOG}"
  Delete "${TASK_XML}"
  Delete "$INSTDIR\desinstalar.exe"
  Delete "$INSTDIR\guia-del-operador.html"
  Delete "$INSTDIR\imagenes\*.png"
  RMDir "$INSTDIR\imagenes"
  RMDir "$INSTDIR"
  RMDir "$INSTDIR\.."
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
