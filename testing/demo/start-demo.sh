#!/bin/sh
# Starts ParvistoP on its embedded defaults: the demo school, a CMIS school of 2,000
# made-up pupils whose CMIS database (data source PV_CMIS) and shared local database
# (PV_DATA_P), settings and profile all live under $PV_DEMO_DIR (default ~/.parvisto-demo),
# served by the service simulator on loopback ports with the test certificate that the
# build made. Nothing reaches outside the machine.
#
# PV_DEMO_MIS names another MIS (a kind of pv_demo_school --roads): the same school is
# then given in that MIS's shape, and the workstation is set up as the generator's road
# says (the MIS's settings, helper program and files, stand-in). A demo folder made for
# another MIS is set aside and made anew.
#
# PV_DEMO_PUPILS, PV_DEMO_ABSENT and PV_DEMO_LATE size a new demo school; PV_DEMO_RESULT_DELAY
# is the seconds before the simulator reports the calls' results (5).
#
# Without a display (or with --unattended after the build folder) the day runs unattended
# on a virtual display: log-in, Get Absent Students, Send/Receive, Send/Receive again for
# the results, the Report Wizard's absent report and the activity report printed to a PDF
# file; the day's counts are printed. With --unattended the day ends with the next day's
# rollover (Force New Day and a new start) and what it did is printed. Otherwise the
# program stays open on that display with the day's list, served to a web browser on this
# machine (loopback only, with a one-time password), until Ctrl+C. PV_DEMO_PORT is the
# first port tried for the browser (6080).
set -e
BUILD_DIR=$(cd "${1:-build}" && pwd)
MODE=${2:-}
SRC_DIR=$(cd "$(dirname "$0")/../.." && pwd)
DEMO=${PV_DEMO_DIR:-$HOME/.parvisto-demo}
CERTS="$BUILD_DIR/testing/certs"
SCHOOL=1234
MIS=${PV_DEMO_MIS:-cmis}
# The layout of the demo folder, and its MIS; a folder of another layout or MIS is set
# aside and made anew.
DEMO_VERSION=2
[ "$MIS" = cmis ] || DEMO_VERSION="2 $MIS"

mkdir -p "$DEMO"
DEMO=$(cd "$DEMO" && pwd)
# A demo that stops on its own, not by a signal, says when a full disk is why.
. "$SRC_DIR/testing/demo/disk-space.sh"
say_why_stopped() {
  case $1 in 0 | 129 | 130 | 143) ;; *) say_if_disk_full "$DEMO" "$DEMO/drives/d/Parvisto" || true ;; esac
}
trap 'say_why_stopped $?' EXIT

# One demo at a time in a folder: the lock is held while this script runs.
exec 9>>"$DEMO/demo.lock"
if ! flock -n 9; then
  . "$SRC_DIR/testing/demo/already-running.sh"
  already_running "$DEMO"
  exit 1
fi
echo $$ > "$DEMO/demo.pid"
# The browser's address of an earlier run is no longer served.
rm -f "$DEMO/browser.txt"

if [ -e "$DEMO/prog" ] && [ "$(cat "$DEMO/demo-version" 2>/dev/null)" != "$DEMO_VERSION" ]; then
  OLD="$DEMO/older-demo-$(date +%Y%m%d-%H%M%S)"
  mkdir -p "$OLD"
  for f in "$DEMO"/* "$DEMO"/.[!.]*; do
    [ -e "$f" ] || continue
    case "$f" in "$DEMO/demo.lock" | "$DEMO/demo.pid" | "$DEMO"/older-demo-*) continue ;; esac
    mv "$f" "$OLD/"
  done
  echo "The demo folder $DEMO was made by an older version of the demo or for another MIS: it is rebuilt now."
  echo "Its old files were moved to $OLD."
fi
echo "$DEMO_VERSION" > "$DEMO/demo-version"

mkdir -p "$DEMO/prog" "$DEMO/drives/d/Parvisto/Parvisto" "$DEMO/odbc" "$DEMO/sim" "$DEMO/cmis"
export PV_PROGRAM_DIR="$DEMO/prog"
export PV_DRIVE_ROOT="$DEMO/drives"
export PV_PROFILE_FILE="$DEMO/profile.ini"
export PV_CA_FILE="$CERTS/test-ca.pem"
export ODBCSYSINI="$DEMO/odbc"
export ODBCINI="$DEMO/odbc/odbc.ini"

# The shared local database, built once from the schema of the empty database.
DB="$DEMO/drives/d/Parvisto/PV_DATA_P.mdb"
# It holds the pupils' data: the school's group may use it, nobody else (as every other
# file of the shared folder).
[ -s "$DB" ] || sqlite3 "$DB" < "$SRC_DIR/resources/schema.sql"
chmod 0660 "$DB"

# The school's CMIS database, made once; each school day gets its registers' marks. The
# set of the school year is named by the year it began in.
YEAR=$(date +%Y)
[ "$(date +%m)" -ge 9 ] || YEAR=$((YEAR - 1))
CMIS="$DEMO/cmis/cmis.db"
GENERATOR="$BUILD_DIR/testing/demo/pv_demo_school"
SIZE="--set-id $YEAR --pupils ${PV_DEMO_PUPILS:-2000} --absent ${PV_DEMO_ABSENT:-270} --late ${PV_DEMO_LATE:-30}"
# shellcheck disable=SC2086
[ "$MIS" != cmis ] || "$GENERATOR" --cmis "$CMIS" --local "$DB" $SIZE

DRIVER=$(odbcinst -q -d -n SQLite3 | sed -n 's/^Driver=//p')
printf '[SQLite3]\nDriver=%s\n' "${DRIVER:-libsqlite3odbc.so}" > "$ODBCSYSINI/odbcinst.ini"
# The local database as the program's own set-up makes its data source: each commit on
# the disk before it counts as done.
printf '[PV_DATA_P]\nDriver=SQLite3\nDatabase=%s\nTimeout=5000\nNoCreat=1\nSyncPragma=FULL\n\n[PV_CMIS]\nDriver=SQLite3\nDatabase=%s\nTimeout=5000\n' \
  "$DB" "$CMIS" > "$ODBCINI"

# The simulator's school, whose administrator logs in with the password "demo" (the
# simulator's own test data, not a setting of the program); a share of the calls get
STATE="$DEMO/sim-state.ini"
# results some seconds after they were sent; the school's emergency contact is up to date.
printf '[school]\nid = %s\nadmin_password = demo\nresult_delay = %s\nresult_share = 80\n' \
  "$SCHOOL" "${PV_DEMO_RESULT_DELAY:-5}" > "$STATE"
printf 'contact_mobile = 07700 900999\ncontact_email = head@demo-school.example\ncontact_amended = %sT08:00:00\n' \
  "$(date +%Y-%m-%d)" >> "$STATE"

# The simulator on free ports: HTTPS for the service and the pages, plain HTTP for
# downloads and recordings, both answered on the service's port as the real hosts answer
# both. It prints "HTTP <port>" and then "LISTENING <port>". It keeps the calls it took
# in between runs, so a later start of the demo gets the results of earlier calls.
"$BUILD_DIR/testing/servicesim/pv_servicesim" --port 0 --http-port 0 --http-on-port \
  --cert "$CERTS/server.pem" --key "$CERTS/server.key" --root "$DEMO/sim" \
  --state "$STATE" --calls "$DEMO/sim-calls.txt" --user demo --password demo > "$DEMO/sim.out" 2>&1 9>&- &
SIM=$!
# The simulator is stopped with the demo and does not hold the demo's lock.
# Whatever the headless run starts is stopped with it too.
STARTED=""
stop_all() {
  status=$?
  for p in $STARTED $SIM; do kill "$p" 2>/dev/null || true; done
  for p in $STARTED $SIM; do wait "$p" 2>/dev/null || true; done
  rm -f "$DEMO/demo.pid"
  say_why_stopped "$status"
}
trap stop_all EXIT
# Ctrl+C, a kill, or the terminal closed (or the ssh session lost) under the demo: each
# ends what the demo started. Xvfb takes a hang-up for a reset and would stay.
trap 'exit 130' INT TERM
trap 'exit 129' HUP
# Waited for while it runs: a busy machine can take many seconds to start it.
PORT=""
for _ in $(seq 1 1200); do
  PORT=$(sed -n 's/^LISTENING //p' "$DEMO/sim.out")
  [ -n "$PORT" ] && break
  kill -0 "$SIM" 2>/dev/null || break
  sleep 0.1
done
[ -n "$PORT" ] || { echo "The service simulator did not start:"; cat "$DEMO/sim.out"; exit 1; }

# The updater is taken as installed, so that the start-up does not try to fetch it from
# a web host that has none.
[ -f "$DEMO/prog/PVUpdate4" ] || printf 'demo placeholder\n' > "$DEMO/prog/PVUpdate4"

# The demo school: local settings once, the central file pointed at this run's ports.
LOCAL="$DEMO/prog/PVLocalSettings.INI"
[ -f "$LOCAL" ] || printf '[SETTINGS]\r\nSchID=%s\r\nWSID=1\r\nDataFilePath=D:\\Parvisto\r\nDSNNAME=PV_DATA_P\r\nLogFilePath=D:\\Parvisto\\Logs\r\nAudioPath=D:\\Parvisto\\Audio\r\nDontWarnNoSound=1\r\n' "$SCHOOL" > "$LOCAL"
CENTRAL="$DEMO/drives/d/Parvisto/Parvisto/PVCentralSettings$SCHOOL.INI"
[ -f "$DEMO/drives/d/Parvisto/Parvisto/WSID.INI" ] || printf '[SETTINGS]\r\nWSID=1\r\n' > "$DEMO/drives/d/Parvisto/Parvisto/WSID.INI"
if [ ! -f "$CENTRAL" ]; then
  printf '[SETTINGS]\r\nSchName=Demo School\r\nSchEmail=office@demo-school.example\r\nSchPhone=01632 960000\r\nSchSTD=01632\r\nCallMode=2\r\nCountry=1\r\nInterfaceType=2\r\nAttendType=0\r\nSetID=%s\r\nReasonCodes=N;I;M;O;\r\nLateCodes=L;\r\nAM=1\r\nPM=1\r\nLATE=1\r\nVoiceMsg=0\r\nAutoUpdate=0\r\nDontWarnNoSound=1\r\nServiceUN=demo\r\nServicePW=demo\r\n' "$YEAR" > "$CENTRAL"
fi
# The hosts are read only by the program, so the demo sets them for this run's port.
sh "$SRC_DIR/testing/demo/demo-hosts.sh" "$CENTRAL" "$PORT"

# Another MIS: the school in its shape, the workstation set up for it; the service's part
# of the road (the Progresso REST service's data) goes to the simulator.
PROGRAM="$BUILD_DIR/ParvistoP"
SIDEBAR=0
FIRST_ANSWERS=""
if [ "$MIS" != cmis ]; then
  # shellcheck disable=SC2086
  "$GENERATOR" --road "$MIS" "$DEMO" --program "$BUILD_DIR/ParvistoP" \
    --fakes "$BUILD_DIR/testing/fakes/bin" --helpers "$BUILD_DIR/testing/fakehelper/bin" \
    --www "$DEMO/sim" --service "https://127.0.0.1:$PORT" --local-ini "$LOCAL" \
    --central-ini "$CENTRAL" --local "$DB" $SIZE
  . "$DEMO/road.sh"
  PROGRAM=$ROAD_PROGRAM SIDEBAR=$ROAD_SIDEBAR FIRST_ANSWERS=$ROAD_FIRST_ANSWERS
  export PV_FIXTURE_SCHOOL="$ROAD_FIXTURE" PV_WINDOWS_DIR="$DEMO/windows"
  if [ -n "$ROAD_SERVICE_DATA" ]; then
    for file in "$ROAD_SERVICE_DATA"/*/*.xml; do
      control=$(basename "$(dirname "$file")")
      curl -sf --cacert "$PV_CA_FILE" --data-urlencode "kind=$(basename "$file" .xml)" \
        --data-urlencode "xml@$file" "https://127.0.0.1:$PORT/__control/$control" > /dev/null ||
        { echo "The service simulator did not take $file"; exit 1; }
    done
  fi
fi

# Pages open in the program's own page window: a desktop browser refuses to run as root
# (the README's set-up), and on the virtual display there is none to show them.
grep -q '^PagesInWindow=' "$LOCAL" || printf 'PagesInWindow=1\r\n' >> "$LOCAL"
echo "Service simulator on 127.0.0.1:$PORT; demo files in $DEMO; the school's MIS: $MIS"
# When Force New Day closed the program (the stored day is gone), how to start it again:
# the next start sets up the new day.
# The command that starts this demo again, as it was started (an unattended day again
# unattended).
again_command() {
  again="sh $SRC_DIR/scripts/run-demo.sh"
  [ "$MIS" = cmis ] || again="$again --mis $MIS"
  [ -z "$MODE" ] || again="$again $MODE"
  usual="$HOME/.parvisto-demo"
  [ "$MIS" = cmis ] || usual="$HOME/.parvisto-demo-$MIS"
  [ "$DEMO" = "$usual" ] || again="PV_DEMO_DIR=$DEMO $again"
  echo "$again"
}
say_how_to_restart() {
  [ "$(sqlite3 "$DB" "SELECT COUNT(*) FROM [Date]" 2>/dev/null)" = 0 ] || return 0
  echo "Force New Day closed the program (\"Please restart the application\"): the next start"
  echo "sets up the new day. To restart it, run the demo again:"
  echo "  $(again_command)"
}
# The last line of today's day log, without its time and workstation: what the program
# did last.
last_log_line() {
  log="$DEMO/drives/d/Parvisto/Logs/$(date +%d-%m-%Y).txt"
  [ -s "$log" ] || return 0
  tail -n 1 "$log" | tr -d '\r' | sed 's/^[^	]*	//'
}
# A program that ended by itself with a status other than 0: why, and how to start again.
# A start the program gave up (a cancelled wait for a database held elsewhere, a log-in
# cancelled or refused) ends with 255, before or without its window.
say_program_ended() {
  case $1 in 0 | 129 | 130 | 143) return 0 ;; esac
  if [ "$1" = 255 ]; then
    echo "The program ended during its start (status 255): the start was cancelled, or could"
    echo "not go on (a database held by another program, a log-in cancelled or refused)."
  else
    echo "The program ended with status $1."
  fi
  line=$(last_log_line)
  [ -z "$line" ] || echo "The day log's last line: $line"
  echo "The day log is in $DEMO/drives/d/Parvisto/Logs. To start it again, run the demo again:"
  echo "  $(again_command)"
}
# The program on the display, waited for: a signal to this script (Ctrl+C, or kill -INT or
# -TERM from a service manager) ends it and everything the demo started. Its status is
# the demo's.
run_program() {
  "$PROGRAM" "$@" 9>&- 2>> "$PROGRAM_LOG" &
  SHOWN=$!
  STARTED="$STARTED $SHOWN"
  status=0
  wait "$SHOWN" || status=$?
  say_how_to_restart
  say_program_ended "$status"
  exit $status
}
if [ -n "$DISPLAY" ] && [ "$MODE" != --unattended ]; then
  # What the toolkit and the program write to the terminal (warnings of the desktop's
  # themes and services, mostly) goes to a log of its own: the terminal keeps the demo's
  # own lines.
  PROGRAM_LOG="$DEMO/program.log"
  LOG_LINE="The program's own output (the toolkit's warnings among it) goes to $PROGRAM_LOG."
  if [ "$SIDEBAR" = 1 ]; then
    echo "The program starts as from the SIMS sidebar, logged in as the school's administrator."
    echo "$LOG_LINE"
    run_program /un:admin /pw:demo "/sc:$SCHOOL"
  fi
  cat <<EOT
Log in with School ID $SCHOOL and the password demo. Then:
  Get Absent Students fills the call list with today's absent pupils;
  Send/Receive sends the calls; after a few seconds Send/Receive again brings the results;
  the Report Wizard and File > Print show and print what happened.
EOT
  echo "$LOG_LINE"
  run_program
fi

. "$SRC_DIR/testing/demo/headless-day.sh"
