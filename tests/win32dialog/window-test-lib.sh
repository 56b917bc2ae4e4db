# Helpers of window-test: the stand-in, the program under Wine, xdotool, the stored values.
# Every wait has a generous deadline and polls for what it waits for: the machine is shared.

: "${TORVANE_PROGRAM:?}" "${TORVANE_STANDIN:?}" "${TORVANE_SCREENSHOTS:?}"
if [ -z "${DISPLAY:-}" ]; then
  echo "sin DISPLAY: scripts/test-windows da a estas pruebas una pantalla Xvfb" >&2
  exit 77
fi

deadline=90
work=$(mktemp -d)
backups="$work/backups"
mkdir -p "$backups" "$TORVANE_SCREENSHOTS"
standin_pid=""
standin_pids=""
program_pid=""
chooser_title='^(Buscar carpeta|Browse for Folder|Examinar carpetas?)$'
machine_key='HKLM\Software\Torvane2000_001\ConexionDatos'
user_key='HKCU\Software\torvane-copia\Configuracion'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\torvane-copia'
start_menu_windows='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Torvane 2000\Copia de seguridad de Base de Datos.lnk'
guide_menu_windows='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Torvane 2000\Guía del operador.lnk'
scheduled_task_windows='C:\windows\system32\tasks\Torvane 2000 - Copia de seguridad'
start_menu_entry=$(winepath -u "$start_menu_windows" | tr -d '\r')
guide_menu_entry=$(winepath -u "$guide_menu_windows" | tr -d '\r')
scheduled_task=$(winepath -u "$scheduled_task_windows" | tr -d '\r')

cleanup() {
  for pid in $program_pid $standin_pid $standin_pids; do kill "$pid" 2>/dev/null || true; done
  clear_values
  stop_own_prefix
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "$case_name: FALLO: $*" >&2
  screenshot "fallo-$case_name" || true
  exit 1
}

screenshot() {
  import -window root "$TORVANE_SCREENSHOTS/windows-$1.png"
}

# Polls until the command succeeds, for at most the deadline; then fails with the message.
poll_until() {
  message=$1
  shift
  waited=0
  until "$@"; do
    [ "$waited" -lt $((deadline * 10)) ] || fail "$message"
    sleep 0.1
    waited=$((waited + 1))
  done
}

not_running() {
  ! kill -0 "$1" 2>/dev/null
}

# Long enough for a key press that starts nothing to have done so if it were to.
settle() {
  sleep 2
}

# The registry of the prefix is shared by the cases, which run one at a time.
clear_values() {
  [ "${own_prefix:-}" != yes ] || return 0
  wine reg delete 'HKLM\Software\Torvane2000_001' /f /reg:32 >/dev/null 2>&1 || true
  wine reg delete 'HKCU\Software\torvane-copia' /f >/dev/null 2>&1 || true
}

# The values a successful run leaves, as an earlier installation left them.
store_values() {
  wine reg add "$machine_key" /v ADOProvider /d "Microsoft OLE DB Provider for SQL Server" /f /reg:32 >/dev/null
  wine reg add "$machine_key" /v ADOServer /d "$1" /f /reg:32 >/dev/null
  wine reg add "$machine_key" /v ADODataSource /d "$2" /f /reg:32 >/dev/null
  wine reg add "$user_key" /v Destino /d "$3" /f >/dev/null
}

registry_value() {
  wine reg query "$1" /v "$2" $3 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *REG_SZ *//p"
}

expect_machine_value() {
  value=$(registry_value "$machine_key" "$1" /reg:32)
  [ "$value" = "$2" ] || fail "$1 guardado en la vista de 32 bits: «$value», no «$2»"
}

expect_user_value() {
  value=$(registry_value "$user_key" "$1" "")
  [ "$value" = "$2" ] || fail "$1 guardado: «$value», no «$2»"
}

start_standin() {
  cat >"$work/standin.json" <<JSON
{"accounts": [{"user": "sa", "password": "Clave-sa-1"}],
 "databases": [{"name": "master"}, {"name": "Torvane2k"}],
 "default_backup_folder": "$work/relativas"}
JSON
  mkdir -p "$work/relativas"
  "$TORVANE_STANDIN" --config "$work/standin.json" --port 0 --events "$work/events.jsonl" \
    >"$work/standin.out" 2>"$work/standin.err" &
  standin_pid=$!
  waited=0
  until grep -q '^ready$' "$work/standin.out"; do
    kill -0 "$standin_pid" 2>/dev/null || fail "tds-standin no arrancó: $(cat "$work/standin.err")"
    [ "$waited" -lt $((deadline * 10)) ] || fail "tds-standin no quedó listo"
    sleep 0.1
    waited=$((waited + 1))
  done
  standin_port=$(sed -n 's/^tds-port //p' "$work/standin.out")
}

program_environment() {
  export TORVANE_PRIMARY_PASSWORD=Clave-sa-1
}

start_program() {
  program_environment
  (cd "$work" && exec wine "$TORVANE_PROGRAM" "$@") >"$work/program.out" 2>&1 &
  program_pid=$!
}

# Through a batch file: the command interpreter hands the program its line as written there.
start_program_through_cmd() {
  program_environment
  printf '"%s" %s\r\n' "$(winepath -w "$TORVANE_PROGRAM" | tr -d '\r')" "$1" >"$work/run.cmd"
  batch=$(winepath -w "$work/run.cmd" | tr -d '\r')
  (cd "$work" && exec wine cmd /c "$batch") >"$work/program.out" 2>&1 &
  program_pid=$!
}

# Sets $found to the first visible window whose title matches, once there is one.
wait_window() {
  found=$(timeout "$deadline" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null |
    head -n 1)
  [ -n "$found" ] || fail "ninguna ventana «$1» en ${deadline} s"
}

wait_gone() {
  waited=0
  while xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
    [ "$waited" -lt $((deadline * 10)) ] || fail "la ventana «$1» sigue abierta"
    sleep 0.1
    waited=$((waited + 1))
  done
}

# Keys go to the window that has the focus: a box that is up but not yet active would leave
# them to the window behind it.
activate() {
  timeout "$deadline" xdotool windowactivate --sync "$1" >/dev/null 2>&1 ||
    fail "la ventana $1 no se activó"
}

key() {
  xdotool key --clearmodifiers --delay 150 "$@"
}

type_text() {
  xdotool type --clearmodifiers --delay 40 "$1"
}

expect_exit() {
  waited=0
  while kill -0 "$program_pid" 2>/dev/null; do
    [ "$waited" -lt $((deadline * 10)) ] || fail "el programa no terminó"
    sleep 0.1
    waited=$((waited + 1))
  done
  status=0
  wait "$program_pid" || status=$?
  program_pid=""
  [ "$status" -eq "$1" ] || fail "el programa terminó con $status, no con $1"
}

backup_files() {
  find "$backups" "$work/relativas" -name '*KOTA_Torvane_*.bak' 2>/dev/null
}

expect_backup_file() {
  waited=0
  until [ -n "$(backup_files)" ]; do
    [ "$waited" -lt $((deadline * 10)) ] || fail "ninguna copia en $backups"
    sleep 0.1
    waited=$((waited + 1))
  done
}

# A chosen folder reaches the server ending in "\": the stand-in, which reads "\" as "/" as
# SQL Server on Linux does, logs the file it was asked for inside that folder.
expect_backup_path_ends_with_separator() {
  waited=0
  until grep -q '"path": *"[^"]*/[A-Za-z]:/[^"]*/KOTA_Torvane_[^"/]*\.bak"' \
    "$work/events.jsonl" 2>/dev/null; do
    [ "$waited" -lt $((deadline * 10)) ] ||
      fail "ninguna copia pedida dentro de la carpeta elegida: $(cat "$work/events.jsonl")"
    sleep 0.1
    waited=$((waited + 1))
  done
}

# Two servers for a pick from the list, each a stand-in of its own on its own loopback address
# at SQL Server's default port, as a default instance listens: the name that discovery lists,
# the bare address, then reaches it. NAME ADDRESS DATABASE DELAY_MS: DELAY_MS orders the
# replies, and so the list. Sets ${NAME}_ssrp to its SSRP port.
start_listed_server() {
  dir="$work/$1"
  mkdir -p "$dir"
  cat >"$dir/standin.json" <<JSON
{"accounts": [{"user": "sa", "password": "Clave-sa-1"}],
 "databases": [{"name": "master"}, {"name": "$3"}],
 "default_backup_folder": "$dir",
 "ssrp": {"servers": [{"name": "$2", "delay_ms": $4,
   "instances": [{"name": "MSSQLSERVER", "version": "16.0.1000.6", "tcp_port": 0}]}]}}
JSON
  "$TORVANE_STANDIN" --config "$dir/standin.json" --bind "$2" --port 1433 --ssrp-port 0 \
    --events "$dir/events.jsonl" >"$dir/standin.out" 2>"$dir/standin.err" &
  eval "${1}_pid=$!"
  standin_pids="$standin_pids $!"
  waited=0
  until grep -qs '^ready$' "$dir/standin.out"; do
    if ! kill -0 "$(eval echo "\$${1}_pid")" 2>/dev/null; then
      # Outside a network namespace of its own the default port may be another's.
      if grep -qi 'in use' "$dir/standin.err"; then
        echo "$case_name: OMITIDA: el puerto 1433 de $2 está ocupado" >&2
        exit 77
      fi
      fail "tds-standin en $2 no arrancó: $(cat "$dir/standin.err")"
    fi
    [ "$waited" -lt $((deadline * 10)) ] || fail "tds-standin en $2 no quedó listo"
    sleep 0.1
    waited=$((waited + 1))
  done
  eval "${1}_ssrp=$(sed -n 's/^ssrp-port //p' "$dir/standin.out")"
}

standin_events() {
  grep "\"event\": *\"$2\"" "$work/$1/events.jsonl" 2>/dev/null || true
}

has_event() {
  [ -n "$(standin_events "$1" "$2")" ]
}

wait_event() {
  poll_until "$1 no registró ningún «$2»" has_event "$1" "$2"
}

# Until one of the two listed servers sees a login.
wait_login() {
  poll_until "ningún servidor recibió el inicio de sesión" any_login
}

any_login() {
  has_event elegido login || has_event otro login
}

# A Wine prefix of the case's own, new, with a home of its own for the user: what the
# installer, the program and the uninstaller leave outside the prefix shows there. The paths
# of the installation are then this prefix's.
new_prefix() {
  export WINEPREFIX="$work/prefix" HOME="$work/home"
  unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME
  mkdir -p "$HOME"
  own_prefix=yes
  wineboot >/dev/null 2>&1 || fail "no arrancó un prefijo de Wine nuevo"
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1
  installed=$(winepath -u 'C:\Program Files\Torvane 2000\Copia de seguridad' | tr -d '\r')
  start_menu_entry=$(winepath -u "$start_menu_windows" | tr -d '\r')
  guide_menu_entry=$(winepath -u "$guide_menu_windows" | tr -d '\r')
  scheduled_task=$(winepath -u "$scheduled_task_windows" | tr -d '\r')
}

# Every file and folder in the home, with its size and time.
home_listing() {
  find "$HOME" -printf '%P %s %T@\n' | sort
}

stop_own_prefix() {
  [ "${own_prefix:-}" = yes ] || return 0
  wineserver -k 2>/dev/null || true
}

wait_file() {
  poll_until "no apareció $1" test -e "$1"
}

wait_pid_status() {
  poll_until "$2 no terminó" not_running "$1"
  pid_status=0
  wait "$1" || pid_status=$?
}

# A step of the operator's session, as a picture in the build folder.
step() {
  screenshot "sesion-$case_name-$1"
}

# The Command and Arguments of the task definition that the installer registered.
task_field() {
  iconv -f UTF-16 -t UTF-8 "$installed/tarea-nocturna.xml" | tr -d '\r' |
    sed -n "s:.*<$1>\(.*\)</$1>.*:\1:p"
}
