# The demo without a display, read by start-demo.sh once the simulator runs: the day run
# unattended on a virtual display, its counts, then (unless --unattended) the program on
# that display served to a web browser on this machine until Ctrl+C.

missing=""
for tool in Xvfb openbox; do command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"; done
if [ "$MODE" != --unattended ]; then
  for tool in x11vnc websockify; do command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"; done
  [ -f /usr/share/novnc/vnc.html ] || missing="$missing novnc"
fi
if [ -n "$missing" ]; then
  echo "There is no display, and what serves the program's window to a browser is missing:$missing"
  echo "Install it with: sudo apt-get install xvfb openbox x11vnc novnc websockify"
  echo "(sh scripts/install-deps.sh installs it too), or run this in a desktop session."
  exit 1
fi

# A virtual display of our own, with a window manager so that windows stack as on a desktop.
# Xvfb takes a free display number itself and writes it once it is ready, so that two
# demos started at once never pick the same one.
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp > "$DEMO/xvfb.display" 2> "$DEMO/xvfb.log" 9>&- &
XVFB=$!
STARTED="$STARTED $XVFB"
N=""
while [ -z "$N" ] && kill -0 "$XVFB" 2>/dev/null; do
  sleep 0.1
  N=$(sed -n '1{/^[0-9][0-9]*$/p;}' "$DEMO/xvfb.display")
done
[ -n "$N" ] || { echo "The virtual display did not start:"; cat "$DEMO/xvfb.log"; exit 1; }
export DISPLAY=":$N"
openbox --sm-disable > "$DEMO/openbox.log" 2>&1 9>&- &
STARTED="$STARTED $!"

# The user's documents folder, where the printed report goes.
DOCS=""
command -v xdg-user-dir >/dev/null 2>&1 && DOCS=$(xdg-user-dir DOCUMENTS 2>/dev/null || true)
if [ -z "$DOCS" ] || [ "$DOCS" = "$HOME" ] || ! [ -d "$DOCS" ]; then
  DOCS="$HOME"
  [ -d "$HOME/Documents" ] && DOCS="$HOME/Documents"
fi
# One report for each MIS the demo is run on: a run on another MIS keeps this one's.
PDF="$DOCS/Parvisto Activity Report $(date +%d-%m-%Y) $MIS.pdf"

# The hand-overs to the SIMS 7 bridge the day logs tell of.
launched() { cat "$DEMO/drives/d/Parvisto/Logs"/* 2>/dev/null | grep -c "ParvistoSIMS.exe launched OK" || true; }

# One step of the day: the program logs in from the script (from its command line, as
# the SIMS sidebar starts it), runs one menu command with the answers given, and closes.
step() {
  name=$1 command=$2 answers=$3 handover=0
  same_day_or_stop "before the step '$name'"
  if [ "$command" = handover ]; then
    command=0 handover=1
    set -- "$BUILD_DIR/ParvistoP"
  elif [ "$SIDEBAR" = 1 ]; then
    set -- "$PROGRAM" /un:admin /pw:demo "/sc:$SCHOOL"
  else
    set -- "$PROGRAM"
  fi
  # Text Messages In opens at every start, once the start-up's own prompts are answered
  # and before the command runs; the office closes it.
  if [ "$command" = 0 ]; then answers="${answers}IDOK\n"; else answers="IDOK\n$answers"; fi
  if [ $# -gt 1 ]; then
    printf '%b' "$answers" > "$DEMO/answers.txt"
  else
    printf 'IDOK SchoolID=%s;Password=demo\n%b' "$SCHOOL" "$answers" > "$DEMO/answers.txt"
  fi
  echo "  $name"
  echo "== $name" >> "$DEMO/unattended-prompts.txt"
  launched_before=$(launched)
  status=0
  # Waited for, so that a signal to the demo ends it at once.
  PV_SCRIPTED_PROMPTS="$DEMO/answers.txt" PV_COMMAND_AFTER_START=$command PV_EXIT_AFTER_START=1 \
    "$@" 9>&- 2> "$DEMO/step-prompts.txt" &
  STEP=$!
  STARTED="$STARTED $STEP"
  wait "$STEP" || status=$?
  cat "$DEMO/step-prompts.txt" >> "$DEMO/unattended-prompts.txt"
  # A step that ran to its end but could not keep its work (a full disk, a database that
  # can only be read) ends the day there: the steps after it would work on nothing.
  if [ "$status" = 0 ] && grep -q "could not save to its database" "$DEMO/step-prompts.txt"; then
    echo "The step '$name' could not keep its work: the program said"
    last_message_of "could not save to its database" "$DEMO/step-prompts.txt" | sed 's/^/  /'
    echo "The day stops here; the day log is in $DEMO/drives/d/Parvisto/Logs"
    echo "Once that is put right, run the demo again:"
    echo "  $(again_command)"
    exit 1
  fi
  [ "$status" = 0 ] && return 0
  # A start that handed over closes without opening its window.
  [ "$handover" = 1 ] && [ "$(launched)" -gt "$launched_before" ] && return 0
  echo "The step '$name' ended with status $status; the day log is in $DEMO/drives/d/Parvisto/Logs"
  # What the program said last is what the office would have read on screen.
  said=$(last_message "$DEMO/step-prompts.txt")
  if [ -n "$said" ]; then
    echo "The program's last message was:"
    printf '%s\n' "$said" | sed 's/^/  /'
  fi
  echo "To start it again, run the demo again:"
  echo "  $(again_command)"
  exit 1
}
# The unattended day is one school day: at its first start after midnight the program
# begins a new day and empties the call list, and the day's counts would read 0.
DAY_BEGUN=$(date +%Y-%m-%d)
same_day_or_stop() {
  [ "$(date +%Y-%m-%d)" = "$DAY_BEGUN" ] && return 0
  echo "Midnight passed during the unattended day, $1. The day began on $DAY_BEGUN;"
  echo "the program's next start would begin a new day with an empty call list, so the day's"
  echo "counts would read 0. Run the demo again to go through a whole day:"
  echo "  $(again_command)"
  exit 1
}
# The text of the last message box in the prompts file $1 (a box's text may hold several
# lines; its answer ends the last one), or nothing.
last_message() { last_message_of "" "$1"; }
# The same, of the last message box whose text holds $1.
last_message_of() {
  awk -v want="$1" '
    /^prompt MessageBox: / { text = substr($0, 20); open = 1 }
    open && !/^prompt MessageBox: / { text = text "\n" $0 }
    open && / -> -?[0-9]+( \(no answer left\))?$/ {
      sub(/ -> -?[0-9]+( \(no answer left\))?$/, "", text)
      if (want == "" || index(text, want) > 0) last = text
      open = 0
    }
    END { if (last != "") print last }' "$2"
}
sql() { sqlite3 "$DB" "$1"; }

echo "No display: the day runs unattended on a virtual display (answers in $DEMO/answers.txt):"
: > "$DEMO/unattended-prompts.txt"
# On SIMS 7 a start of the program hands over to the bridge, which starts it from the
# SIMS sidebar.
[ "$SIDEBAR" != 1 ] || step "start, handed over to the SIMS 7 bridge" handover ""
step "log-in and start" 0 "$FIRST_ANSWERS"
step "Get Absent Students" 32834 ""
step "Get Late Students" 32784 "IDOK\n"
step "Send/Receive" 32772 "IDYES\n"
sleep $((${PV_DEMO_RESULT_DELAY:-5} + 2))
step "Send/Receive for the results" 32772 "IDYES\n"
TODAY=$(date +%d/%m/%Y)
step "Report Wizard, today's absent report" 32821 \
  "IDOK Report=Absent Report;NumberIndex=0;Group=All pupils;GroupValue=;NameText=;StartDate=$TODAY;EndDate=$TODAY;Finished=1\n"
rm -f "$PDF"
# The program says why each row it cannot call cannot be called, once the day is done.
UNABLE="$DEMO/unable-reasons.txt"
rm -f "$UNABLE"
export PV_UNABLE_REASONS_AFTER_START="$UNABLE"
step "File, Print: the activity report" 57607 "IDOK File=$PDF;FromPage=1;ToPage=65535\nIDOK\n"
unset PV_UNABLE_REASONS_AFTER_START

SCH="SchoolID=$SCHOOL"
same_day_or_stop "before its counts"
echo
echo "The day's counts:"
echo "  absent or late pupils in the call list: $(sql "SELECT COUNT(*) FROM CurrentDay WHERE $SCH")"
echo "  still to call: $(sql "SELECT COUNT(*) FROM CurrentDay WHERE $SCH AND Status LIKE 'Ready%'")"
echo "  sent to the service: $(sql "SELECT COUNT(*) FROM CurrentDay WHERE $SCH AND CallID > 0 AND Status NOT LIKE 'UNABLE%'")"
echo "  results by kind:"
sql "SELECT '    ' || COUNT(*) || ' ' || TRIM(Status) FROM CurrentDay WHERE $SCH AND CallID > 0 AND Status NOT LIKE 'UNABLE%' GROUP BY TRIM(Status) ORDER BY COUNT(*) DESC"
echo "  unable to call: $(sql "SELECT COUNT(*) FROM CurrentDay WHERE $SCH AND Status LIKE 'UNABLE%'"), and why:"
sed 's/^/    /' "$UNABLE" 2>/dev/null || true
echo "  rows in today's absent report (the Report Wizard's): $(sql "SELECT COUNT(*) FROM ReportWizard WHERE $SCH")"
if [ "$MIS" = progresso ] && [ -f "${PV_FIXTURE_SCHOOL:-}" ]; then
  # The Progresso helper's contact file carries no work numbers: a pupil whose parents can
  # be reached only at work is unable to call here and called on every other MIS. Which
  # pupils those are depends on the day's absent ones, which the demo draws by the date.
  WORKERS=$(awk '/<Contact /{w=0} /<Phone location="W"/{w=1}
    w && /<Link pupil=/{match($0, /pupil="[^"]*"/); print substr($0, RSTART + 7, RLENGTH - 8)}' \
    "$PV_FIXTURE_SCHOOL" | sort -u)
  AT_WORK=""
  COUNT=0
  for row in $(sql "SELECT RecID || '|' || REPLACE(Forename || '_' || Surname, ' ', '_') FROM CurrentDay WHERE $SCH AND Status LIKE 'UNABLE%' ORDER BY Surname, Forename"); do
    printf '%s\n' "$WORKERS" | grep -qx "${row%%|*}" || continue
    COUNT=$((COUNT + 1))
    AT_WORK="$AT_WORK
    $(printf '%s' "${row#*|}" | tr '_' ' ')"
  done
  echo "  of them unable only here, on Progresso: $COUNT (a parent has a work number, which the"
  echo "  Progresso helper program's contact file does not carry; every other MIS kind calls"
  echo "  them, so it sends $COUNT more and has $COUNT fewer unable today)${AT_WORK:+:}$AT_WORK"
fi
if [ -s "$PDF" ]; then
  if [ "$DOCS" = "$HOME" ]; then
    echo "The printed activity report: $PDF (in your home folder: it has no documents folder)"
  else
    echo "The printed activity report: $PDF"
  fi
else
  echo "The activity report was not printed; see $DEMO/unattended-prompts.txt"
fi
if [ "$MODE" = --unattended ]; then
  # The fifth step of the day: the next day's rollover, as Force New Day and the new
  # start after it make it. Only here: the browser half shows the day's filled list.
  TODAYS=$(sql "SELECT COUNT(*) FROM CurrentDay WHERE $SCH")
  rollovers() { cat "$DEMO"/drives/d/Parvisto/Logs/*.txt 2>/dev/null | grep -c "New Day succeeded" || true; }
  DONE=$(rollovers)
  echo
  echo "The next day:"
  step "Settings, Default settings, Force New Day" 32833 "IDYES\nIDOK\n"
  step "a new start: the rollover" 0 "$FIRST_ANSWERS"
  ROLLED=0
  if [ "$(rollovers)" -gt "$DONE" ]; then
    echo "The rollover set up the day of $(sql "SELECT [Date] FROM [Date]"):"
  else
    echo "The rollover did not happen; the day log is in $DEMO/drives/d/Parvisto/Logs"
    ROLLED=1
  fi
  echo "  left in the call list for the new day: $(sql "SELECT COUNT(*) FROM CurrentDay WHERE $SCH") (of $TODAYS)"
  echo "  calls of earlier days, as the service has them, in the previous days' list: $(sql "SELECT COUNT(*) FROM PreviousDay WHERE $SCH")"
  echo "  pupils read from the MIS for the new day: $(sql "SELECT COUNT(*) FROM Temp2")"
  # The rollover ran on today's date: the folder is left with an empty list of a day whose
  # pupils were called, which the next start would show without this word.
  CALLED=$(sql "SELECT COUNT(*) FROM PreviousDay WHERE $SCH AND CallID > 0 AND [Date] = '$(date +%d/%m/%Y)'")
  if [ "$CALLED" -gt 0 ] && [ "$(sql "SELECT COUNT(*) FROM CurrentDay WHERE $SCH")" = 0 ]; then
    echo "The demo's next start today shows an empty call list: today's $CALLED pupils were"
    echo "sent to the service already and are not called twice; their calls are in the"
    echo "Report Wizard."
  fi
  exit $ROLLED
fi

# The first port from $1 on that no socket of this machine uses: a connection's own port
# counts as well as a listening one, since a server cannot bind a port that a connection
# holds (one closed a moment ago stays in TIME-WAIT for a minute), and on a busy machine
# many ports above 32768 are held so.
free_port() {
  p=$1
  while ss -Htan "sport = :$p" 2>/dev/null | grep -q .; do p=$((p + 1)); done
  echo "$p"
}
# Starts a server by the function $1 on the first free port from $2 on and waits until that
# very process listens there, setting PORT. A port taken between the look and the bind
# makes the server end (websockify) or run without listening (x11vnc); the next port is
# tried then, so that the address the demo prints always serves.
listen_on() {
  starter=$1 PORT=$2 tries=0
  while [ "$tries" -lt 20 ]; do
    PORT=$(free_port "$PORT")
    "$starter" "$PORT"
    pid=$!
    for _ in $(seq 1 300); do
      if ss -Htlnp "sport = :$PORT" 2>/dev/null | grep -q "pid=$pid,"; then
        STARTED="$STARTED $pid"
        return 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    PORT=$((PORT + 1)) tries=$((tries + 1))
  done
  return 1
}
# A password for this run only, never written anywhere but the VNC server's own file.
PASSWORD=$(head -c 6 /dev/urandom | od -An -tx1 | tr -d ' \n' | cut -c1-8)
umask 077
x11vnc -storepasswd "$PASSWORD" "$DEMO/vnc.pass" > /dev/null 2>&1
start_vnc() {
  x11vnc -display "$DISPLAY" -localhost -rfbport "$1" -rfbauth "$DEMO/vnc.pass" -forever \
    -shared -noxdamage -quiet > "$DEMO/x11vnc.log" 2>&1 9>&- &
}
start_web() {
  websockify --web /usr/share/novnc "127.0.0.1:$1" "127.0.0.1:$VNC" > "$DEMO/websockify.log" \
    2>&1 9>&- &
}
if ! listen_on start_vnc 5910; then
  echo "The VNC server could not listen on any port from 5910 on:"
  tail -5 "$DEMO/x11vnc.log"
  exit 1
fi
VNC=$PORT
if ! listen_on start_web "${PV_DEMO_PORT:-6080}"; then
  echo "The browser's page could not be served on any port from ${PV_DEMO_PORT:-6080} on:"
  tail -5 "$DEMO/websockify.log"
  exit 1
fi
WEB=$PORT
[ "$WEB" = "${PV_DEMO_PORT:-6080}" ] || echo "Port ${PV_DEMO_PORT:-6080} is taken; using $WEB."

echo
echo "The program now runs on the virtual display, logged in as the school's administrator."
"$PROGRAM" /un:admin /pw:demo "/sc:$SCHOOL" 9>&- 2> "$DEMO/program.err" &
PROGRAM=$!
STARTED="$STARTED $PROGRAM"
echo "Open this address in a web browser on this machine (it is reachable from here only):"
echo "  http://127.0.0.1:$WEB/vnc.html?autoconnect=1&resize=scale"
echo "and give the one-time password: $PASSWORD"
echo "From another computer, forward the port first: ssh -L $WEB:127.0.0.1:$WEB <this machine>"
echo "Press Ctrl+C here to stop the demo."
echo "ADDRESS http://127.0.0.1:$WEB/vnc.html PASSWORD $PASSWORD" > "$DEMO/browser.txt"
wait "$PROGRAM" || true
echo "The program was closed."
say_how_to_restart
