#!/bin/sh
# Starts ParvistoP on its embedded defaults: a demo school whose shared folder, local
# SQLite database, settings and profile all live under $PV_DEMO_DIR (default
# ~/.parvisto-demo), served by the service simulator on a free loopback port with the
# test certificate that the build made.
set -e
BUILD_DIR=$(cd "${1:-build}" && pwd)
SRC_DIR=$(cd "$(dirname "$0")/../.." && pwd)
DEMO=${PV_DEMO_DIR:-$HOME/.parvisto-demo}
CERTS="$BUILD_DIR/testing/certs"
SCHOOL=1234

mkdir -p "$DEMO/prog" "$DEMO/drives/d/Parvisto" "$DEMO/odbc" "$DEMO/sim"
export PV_PROGRAM_DIR="$DEMO/prog"
export PV_DRIVE_ROOT="$DEMO/drives"
export PV_PROFILE_FILE="$DEMO/profile.ini"
export PV_CA_FILE="$CERTS/test-ca.pem"
export ODBCSYSINI="$DEMO/odbc"
export ODBCINI="$DEMO/odbc/odbc.ini"

# The data source of the local database, built once from the schema of the empty database.
DB="$DEMO/drives/d/Parvisto/PV_DATA_P.mdb"
if [ ! -s "$DB" ]; then
  sqlite3 "$DB" < "$SRC_DIR/resources/schema.sql"
fi
DRIVER=$(odbcinst -q -d -n SQLite3 | sed -n 's/^Driver=//p')
printf '[SQLite3]\nDriver=%s\n' "${DRIVER:-libsqlite3odbc.so}" > "$ODBCSYSINI/odbcinst.ini"
printf '[PV_DATA_P]\nDriver=SQLite3\nDatabase=%s\nTimeout=5000\n' "$DB" > "$ODBCINI"

# The simulator's school: the demo school, whose administrator logs in with the password
# "demo" (the simulator's own test data, not a setting of the program).
STATE="$DEMO/sim-state.ini"
printf '[school]\nid = %s\nadmin_password = demo\n' "$SCHOOL" > "$STATE"

# The simulator on free ports: HTTPS for the service, plain HTTP for downloads and
# recordings. It prints "HTTP <port>" and then "LISTENING <port>".
"$BUILD_DIR/testing/servicesim/pv_servicesim" --port 0 --http-port 0 \
  --cert "$CERTS/server.pem" --key "$CERTS/server.key" --root "$DEMO/sim" \
  --state "$STATE" --user demo --password demo > "$DEMO/sim.out" 2>&1 &
SIM=$!
trap 'kill $SIM 2>/dev/null' EXIT INT TERM
PORT=""
for _ in $(seq 1 50); do
  PORT=$(sed -n 's/^LISTENING //p' "$DEMO/sim.out")
  [ -n "$PORT" ] && break
  sleep 0.1
done
[ -n "$PORT" ] || { echo "The service simulator did not start:"; cat "$DEMO/sim.out"; exit 1; }
PLAIN=$(sed -n 's/^HTTP //p' "$DEMO/sim.out")

# The updater is taken as installed, so that the start-up does not try to fetch it from
# a web host that has none.
[ -f "$DEMO/prog/PVUpdate4" ] || printf 'demo placeholder\n' > "$DEMO/prog/PVUpdate4"

# The demo school: local settings once, the central file pointed at this run's port.
LOCAL="$DEMO/prog/PVLocalSettings.INI"
if [ ! -f "$LOCAL" ]; then
  printf '[SETTINGS]\r\nSchID=%s\r\nWSID=1\r\nDataFilePath=D:\\Parvisto\r\nDSNNAME=PV_DATA_P\r\n' "$SCHOOL" > "$LOCAL"
fi
# A SEEMIS school: its pupils and contacts come from a contact report exported today.
grep -q '^SheetFileName=' "$LOCAL" || printf 'SheetFileName=D:\\Parvisto\\SEEMISContacts.csv\r\n' >> "$LOCAL"
mkdir -p "$DEMO/drives/d/Parvisto"
{
  printf '"Report Date: %s"\r\n"x"\r\n"x"\r\n"x"\r\n"x"\r\n' "$(date +%Y/%m/%d)"
  printf '"D001","Adams","Amy","7A","7","1 Low Rd","1","Parent","Mrs","Adams","Ann","01632 960011","07700 900011","",""\r\n'
  printf '"D002","Baker","Ben","8B","8","2 High St","1","Parent","Mr","Baker","Bob","","07700 900021","",""\r\n'
} > "$DEMO/drives/d/Parvisto/SEEMISContacts.csv"
CENTRAL="$DEMO/drives/d/Parvisto/Parvisto/PVCentralSettings$SCHOOL.INI"
mkdir -p "$(dirname "$CENTRAL")"
[ -f "$DEMO/drives/d/Parvisto/Parvisto/WSID.INI" ] || printf '[SETTINGS]\r\nWSID=1\r\n' > "$DEMO/drives/d/Parvisto/Parvisto/WSID.INI"
if [ ! -f "$CENTRAL" ]; then
  printf '[SETTINGS]\r\nSchName=Demo School\r\nSchEmail=office@demo-school.example\r\nSchPhone=01632 960000\r\nSchSTD=01632\r\nCallMode=2\r\nCountry=1\r\nInterfaceType=8\r\nServiceUN=demo\r\nServicePW=demo\r\n' > "$CENTRAL"
fi
# The hosts are read only by the program, so the demo sets them for this run's ports.
sed -i -e '/^BaseUrl=/d' -e '/^ServiceHost=/d' -e '/^WebHost=/d' -e '/^AudioHost=/d' "$CENTRAL"
printf 'BaseUrl=127.0.0.1:%s\r\nServiceHost=127.0.0.1:%s\r\nWebHost=127.0.0.1:%s\r\nAudioHost=127.0.0.1:%s\r\n' \
  "$PORT" "$PORT" "${PLAIN:-$PORT}" "${PLAIN:-$PORT}" >> "$CENTRAL"

echo "Service simulator on 127.0.0.1:$PORT; demo files in $DEMO"
if [ -z "$DISPLAY" ]; then
  # Nobody could answer a log-in window on a virtual display: the start logs in through
  # the command-line switches, runs once to the end and closes.
  echo "No display: starting once with the command-line log-in (School ID $SCHOOL, admin)"
  status=0
  PV_EXIT_AFTER_START=1 xvfb-run -a "$BUILD_DIR/ParvistoP" /un:admin /pw:demo "/sc:$SCHOOL" || status=$?
  LOGS=$(find "$DEMO/drives" -type d -name Logs 2>/dev/null | head -n 1)
  echo "The start ended with status $status; the day log is in ${LOGS:-$DEMO/drives}"
  echo "A display is needed to work in the program's window: run this again in a desktop session."
  exit "$status"
fi
echo "Log in with School ID $SCHOOL and the password demo"
"$BUILD_DIR/ParvistoP"
