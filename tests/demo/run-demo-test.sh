#!/bin/sh
# The README's run command without a display, through a build that is there already:
#   unattended  the day run unattended with "Text Messages In" on at start-up, its counts,
#               the printed report in the user's documents folder and the next day's
#               rollover; a full disk is said in the program's own words; a demo folder
#               that cannot be written to stops it before
#               anything is built; the same day on helper programs' MIS kinds (Progresso
#               short of the pupils it says cannot be called there), a MIS of saved
#               report files and SIMS 7's sidebar start (by a user without a documents
#               folder: where the report went is said); --mis help lists the generator's
#               roads, a wrong kind is refused; with a display, the program's output goes
#               to its log, not onto the terminal;
#   stops       the unattended day's two stops: the database's disk fills as Get Absent
#               Students starts, and midnight passes while it waits for the results; each
#               says why the day stops and how to go on, and lists nothing after it;
#   browser     the program kept open and served to a browser: the port asked for is
#               taken, so the next one serves it; a second start says the demo runs and
#               its address, and builds nothing; headless Chromium opens the page with
#               the one-time password and pictures the filled list.
#   hangup      the terminal the demo runs on is closed (as a closed window or a lost ssh
#               session closes it) while it builds, during the unattended day and while
#               the window is served: nothing the demo started is left, its ports free.
#   signals     with its output in a file, as under a service manager or in a CI log, the
#               build's progress lines come as the build goes; with a display, kill -INT
#               and kill -TERM to the demo's process end it and all it started; Force New
#               Day, which closes the program, is followed by how to restart it.
# Usage: run-demo-test.sh unattended|stops|browser|hangup|signals SOURCE_DIR BUILD_DIR
set -u
CASE=$1 SRC=$2 BUILD=$3
WORK=$(mktemp -d /tmp/pv-rundemo.XXXXXX)
PIDS=""
cleanup() {
  for p in $PIDS; do kill "$p" 2>/dev/null; done
  for p in $PIDS; do wait "$p" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$WORK/out.txt" ] && cat "$WORK/out.txt"; exit 1; }

# Waits until the file $1 has a line, while process $2 runs; gives the line.
first_line() {
  while ! [ -s "$1" ] && kill -0 "$2" 2>/dev/null; do sleep 0.1; done
  head -n1 "$1" 2>/dev/null
}

export HOME="$WORK/home" PV_DEMO_DIR="$WORK/demo" PV_DEMO_SKIP_BUILD=1 BUILD_DIR="$BUILD"
export PV_DEMO_PUPILS=40 PV_DEMO_ABSENT=8 PV_DEMO_LATE=0 PV_DEMO_RESULT_DELAY=1
unset DISPLAY XDG_CONFIG_HOME
mkdir -p "$HOME/Documents"
# The days the program may name a report or a rollover by: the day the test began and the
# day now, as a run may cross midnight.
START_DAY=$(date +%Y-%m-%d)
run_days() { printf '%s\n%s\n' "$START_DAY" "$(date +%Y-%m-%d)" | uniq; }
# The text "$1<day>$2", the day in the form $3 of date(1), that the file $4 holds on one of
# the run's days; nothing and status 1 when it holds none.
said_on_run_day() {
  for day in $(run_days); do
    text="$1$(date -d "$day" "+$3")$2"
    grep -qF "$text" "$4" && { printf '%s\n' "$text"; return 0; }
  done
  return 1
}
REPORT_LINE="The printed activity report: "

if [ "$CASE" = unattended ]; then
  # A demo folder that cannot be written to: a clear message, and nothing built.
  : > "$WORK/file"
  PV_DEMO_DIR="$WORK/file/demo" PV_DEMO_SKIP_BUILD=0 BUILD_DIR="$WORK/never-built" \
    sh "$SRC/scripts/run-demo.sh" --unattended > "$WORK/out.txt" 2>&1
  [ $? -eq 1 ] || fail "an unwritable demo folder must end with status 1"
  grep -q "cannot be written to" "$WORK/out.txt" || fail "no message for the unwritable folder"
  [ ! -e "$WORK/never-built" ] || fail "a build folder was made for an unwritable demo folder"

  sh "$SRC/scripts/run-demo.sh" --unattended > "$WORK/out.txt" 2>&1 || fail "the unattended day failed"
  for line in "absent or late pupils in the call list: 8" "still to call: 0" \
    "sent to the service: 7" "unable to call: 1, and why:"; do
    grep -qF "$line" "$WORK/out.txt" || fail "missing: $line"
  done
  PDF=$(said_on_run_day "$HOME/Documents/Parvisto Activity Report " " cmis.pdf" %d-%m-%Y \
    "$WORK/out.txt") || fail "missing: $REPORT_LINE$HOME/Documents/Parvisto Activity Report <day> cmis.pdf"
  PDF=${PDF#"$REPORT_LINE"}
  grep -qE "^    [0-9]+ (Aware|Left Message)" "$WORK/out.txt" || fail "no results by kind"
  # Each row that cannot be called says why, not only its status.
  grep -qE "^    1 UNABLE to [A-Za-z/ ]+: [A-Z][a-z]" "$WORK/out.txt" || fail "no reason for the unable row"
  pdftotext -layout "$PDF" "$WORK/report.txt" || fail "no readable report at $PDF"
  grep -q "Parvisto Activity Report" "$WORK/report.txt" || fail "the PDF is not the activity report"
  # "Text Messages In" is on at start-up: it opened at every start, with nothing in it.
  grep -q "prompt RunDialog: CUnallolcatedSMSDlg" "$PV_DEMO_DIR/unattended-prompts.txt" ||
    fail "Text Messages In did not open at start-up"
  grep -q "no answer left" "$PV_DEMO_DIR/unattended-prompts.txt" && fail "a prompt had no answer"
  # The day ends with the next day's rollover: the call list is emptied, the day's calls
  # come back from the service into the previous days' list and the pupils are read
  # again, as the database shows.
  DB="$PV_DEMO_DIR/drives/d/Parvisto/PV_DATA_P.mdb"
  # The database holds the pupils' data: the school's group only, as the other files.
  [ "$(stat -c %a "$DB")" = 660 ] || fail "the demo database is $(stat -c %a "$DB"), not 660"
  # Both searches of the day ran, and every page the program opens is the simulator's.
  grep -qF "  Get Late Students" "$WORK/out.txt" || fail "the unattended day did not get the late pupils"
  for key in WebHost AudioHost HelpHost ReportHost SupportHost TavrelHost SolvaneHost \
    RemoteSupportHost ScreenSharingHost UserGuideURL V2ProgressoURL TestPage1URL TestPage2URL; do
    grep -q "^$key=\(https://\)\{0,1\}127\.0\.0\.1:" "$PV_DEMO_DIR"/drives/d/Parvisto/Parvisto/PVCentralSettings*.INI ||
      fail "the demo's $key is not the simulator"
  done
  said_on_run_day "The rollover set up the day of " ":" %Y-%m-%d "$WORK/out.txt" > /dev/null ||
    fail "missing: The rollover set up the day of $START_DAY:"
  for line in "left in the call list for the new day: 0 (of 8)" \
    "calls of earlier days, as the service has them, in the previous days' list: 8" \
    "pupils read from the MIS for the new day: 40"; do
    grep -qF "$line" "$WORK/out.txt" || fail "missing: $line"
  done
  [ "$(sqlite3 "$DB" "SELECT COUNT(*) FROM CurrentDay")" = 0 ] || fail "the call list was not rolled over"
  [ "$(sqlite3 "$DB" "SELECT COUNT(*) FROM PreviousDay WHERE SchoolID = 1234")" = 8 ] ||
    fail "the day's calls are not in the previous days' list"
  grep -qF "rows in today's absent report (the Report Wizard's): 8" "$WORK/out.txt" ||
    fail "today's absent report does not hold one row a pupil"
  # The same day again after that Force New Day: the pupils called today are not called
  # twice, and today's absent report keeps one row a pupil.
  sh "$SRC/scripts/run-demo.sh" --unattended > "$WORK/again.txt" 2>&1 || fail "the day run again failed"
  for line in "absent or late pupils in the call list: 0" "sent to the service: 0" \
    "rows in today's absent report (the Report Wizard's): 8"; do
    grep -qF "$line" "$WORK/again.txt" || fail "the day run again after Force New Day: missing: $line"
  done
  [ "$(wc -l < "$PV_DEMO_DIR/sim-calls.txt")" = 8 ] ||
    fail "the service took calls twice: $(wc -l < "$PV_DEMO_DIR/sim-calls.txt") for 8 pupils"

  # A step that fails says what the program said last: here the shared folder's disk is
  # full at the start (a small tmpfs in a mount namespace of the test's own, where one can
  # be made).
  if unshare -m true 2>/dev/null; then
    full="$WORK/full"
    mkdir -p "$full/drives"
    unshare -m sh -c "mount -t tmpfs -o size=190k tmpfs '$full/drives' &&
      PV_DEMO_DIR='$full' sh '$SRC/scripts/run-demo.sh' --unattended" > "$WORK/full.txt" 2>&1
    [ $? -eq 1 ] || fail "a full disk must end the unattended day with status 1: $(cat "$WORK/full.txt")"
    grep -q "ended with status" "$WORK/full.txt" &&
      grep -q "^The program's last message was:" "$WORK/full.txt" &&
      grep -q "^  Parvisto could not .*disk .* is full" "$WORK/full.txt" ||
      fail "the program's own message on a full disk was not passed on: $(cat "$WORK/full.txt")"
    grep -q "^The disk that holds .* is full" "$WORK/full.txt" ||
      fail "a full disk was not said: $(cat "$WORK/full.txt")"
    # The demo folder itself on a disk that is full: the demo says so, and why it stopped.
    fulldemo="$WORK/fulldemo"
    mkdir -p "$fulldemo"
    unshare -m sh -c "mount -t tmpfs -o size=256k tmpfs '$fulldemo' &&
      { head -c 1M /dev/zero > '$fulldemo/filler' 2>/dev/null || true; } &&
      PV_DEMO_DIR='$fulldemo/demo' sh '$SRC/scripts/run-demo.sh' --unattended" > "$WORK/fulldemo.txt" 2>&1
    [ $? -ne 0 ] || fail "a full demo folder did not stop the demo"
    grep -q "^The disk that holds $fulldemo/demo is full (0 KB free)" "$WORK/fulldemo.txt" ||
      fail "a full demo folder was not said: $(cat "$WORK/fulldemo.txt")"
  fi

  # The MIS kinds: CMIS and each road the generator sets up; a wrong kind is refused with
  # the list, before anything is built.
  sh "$SRC/scripts/run-demo.sh" --mis help > "$WORK/kinds.txt" 2>&1 || fail "--mis help failed"
  { echo cmis; "$BUILD/testing/demo/pv_demo_school" --roads | cut -f1; } > "$WORK/roads.txt"
  sed -n 's/^  \([a-z0-9]*\)	.*/\1/p' "$WORK/kinds.txt" | diff - "$WORK/roads.txt" > "$WORK/diff.txt" ||
    fail "--mis help does not list the generator's roads: $(cat "$WORK/diff.txt")"
  PV_DEMO_SKIP_BUILD=0 BUILD_DIR="$WORK/never-built" sh "$SRC/scripts/run-demo.sh" --mis sims8 \
    > "$WORK/out.txt" 2>&1
  [ $? -eq 2 ] || fail "a wrong MIS kind must end with status 2"
  grep -q "There is no MIS kind sims8" "$WORK/out.txt" && grep -q "  sims7" "$WORK/out.txt" ||
    fail "a wrong MIS kind does not list the kinds"
  [ ! -e "$WORK/never-built" ] || fail "a build folder was made for a wrong MIS kind"

  # The same school's day on other MIS roads: the list filled as on CMIS, from that MIS.
  # The SIMS 7 day is run by a user whose home has no documents folder: the report goes
  # to the home folder, and the demo says so.
  mkdir -p "$WORK/home-nodocs"
  for road in "scholarpack:Gaskolin" "seemis:Validated session=AM" \
    "progresso:Executing app to get progresso data" "sims7:PV Launch from SIDEBAR"; do
    kind=${road%%:*} logged=${road#*:}
    home=$HOME
    [ "$kind" != sims7 ] || home="$WORK/home-nodocs"
    HOME=$home PV_DEMO_DIR="$WORK/demo-$kind" sh "$SRC/scripts/run-demo.sh" --mis "$kind" --unattended \
      > "$WORK/out.txt" 2>&1 || fail "the unattended day on $kind failed"
    # On Progresso the pupils whose parents can be reached only at work, which the demo
    # draws by the date, are unable to call: as many fewer sent, and more unable, as it says.
    n=0
    if [ "$kind" = progresso ]; then
      n=$(sed -n 's/^  of them unable only here, on Progresso: \([0-9]*\) .*/\1/p' "$WORK/out.txt")
      [ -n "$n" ] || fail "progresso: the day does not say which pupils are unable only there"
    fi
    for line in "the school's MIS: $kind" "absent or late pupils in the call list: 8" \
      "still to call: 0" "sent to the service: $((7 - n))" "unable to call: $((1 + n)), and why:"; do
      grep -qF "$line" "$WORK/out.txt" || fail "$kind: missing: $line"
    done
    grep -rqF "$logged" "$WORK/demo-$kind/drives/d/Parvisto/Logs" ||
      fail "$kind: the day log does not show the MIS read ($logged)"
    grep -q "no answer left" "$WORK/demo-$kind/unattended-prompts.txt" &&
      fail "$kind: a prompt had no answer"
    # Each MIS's day keeps its own printed report; the others' are still there.
    if [ "$home" = "$HOME" ]; then
      said_on_run_day "$REPORT_LINE$HOME/Documents/Parvisto Activity Report " " $kind.pdf" %d-%m-%Y \
        "$WORK/out.txt" > /dev/null || fail "$kind: the report was not printed under its MIS's name"
    else
      report=$(said_on_run_day "$REPORT_LINE$home/Parvisto Activity Report " \
        " $kind.pdf (in your home folder: it has no documents folder)" %d-%m-%Y "$WORK/out.txt") ||
        fail "$kind: where the report went without a documents folder is not said"
      report=${report#"$REPORT_LINE"}
      [ -s "${report% (in your home folder*}" ] || fail "$kind: no report in the home folder"
    fi
    [ -s "$PDF" ] || fail "$kind: the CMIS day's report is gone"
  done
  [ "$(ls "$HOME/Documents" | grep -c "^Parvisto Activity Report .*\.pdf$")" = 4 ] ||
    fail "not one report per MIS: $(ls "$HOME/Documents")"

  # With a display: the program's window opens there, and what the toolkit and the program
  # write to the terminal goes to the demo's program log (here the scripted answers' lines,
  # and whatever warnings the toolkit gives), never onto the terminal.
  Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp > "$WORK/xvfb.display" 2>/dev/null &
  PIDS="$PIDS $!"
  N=$(first_line "$WORK/xvfb.display" $!)
  [ -n "$N" ] || fail "no virtual display for the display demo"
  printf 'IDOK SchoolID=1234;Password=demo\nIDOK\n' > "$WORK/display-answers.txt"
  DISPLAY=":$N" PV_DEMO_DIR="$WORK/demo-display" PV_SCRIPTED_PROMPTS="$WORK/display-answers.txt" \
    PV_COMMAND_AFTER_START=0 PV_EXIT_AFTER_START=1 sh "$SRC/scripts/run-demo.sh" \
    > "$WORK/out.txt" 2>&1 || fail "the display demo failed"
  grep -qF "The program's own output (the toolkit's warnings among it) goes to $WORK/demo-display/program.log." \
    "$WORK/out.txt" || fail "the display demo does not say where the program's output goes"
  grep -q "^prompt \|Gtk-\|GLib-\|WARNING" "$WORK/out.txt" && fail "the program's output reached the terminal"
  grep -q "^prompt RunDialog: CUnallolcatedSMSDlg" "$WORK/demo-display/program.log" ||
    fail "the program's output is not in its log: $(cat "$WORK/demo-display/program.log")"
  echo "unattended day: ok"
  exit 0
fi

if [ "$CASE" = stops ]; then
  # The lines the day's steps print, as the unattended day lists them.
  steps_listed() { grep -E '^  (log-in and start|Get Absent Students|Get Late Students|Send/Receive.*)$' "$1"; }

  # The database's disk fills as Get Absent Students starts: the program says it could not
  # save, and goes on. The day stops there, says what the program said and how to go on,
  # and lists no step after it. The disk is a small tmpfs that holds only the database
  # file, bound in its place, in a mount namespace of the test's own: the day log and the
  # demo's own files keep their room. The day's absent pupils are many: the list they fill
  # needs more pages than the database has room in.
  if unshare -m true 2>/dev/null; then
    dir="$WORK/demo-full"
    mkdir -p "$dir/drives/d/Parvisto" "$WORK/dbdisk"
    : > "$dir/drives/d/Parvisto/PV_DATA_P.mdb"
    cat > "$WORK/full-midday.sh" <<EOT
mount -t tmpfs -o size=4m tmpfs '$WORK/dbdisk' && : > '$WORK/dbdisk/PV_DATA_P.mdb' &&
  mount --bind '$WORK/dbdisk/PV_DATA_P.mdb' '$dir/drives/d/Parvisto/PV_DATA_P.mdb' || exit 3
PV_DEMO_DIR='$dir' PV_DEMO_PUPILS=200 PV_DEMO_ABSENT=80 sh '$SRC/scripts/run-demo.sh' --unattended \
  > '$WORK/full.txt' 2>&1 &
demo=\$!
while kill -0 \$demo 2>/dev/null && ! grep -qx '  Get Absent Students' '$WORK/full.txt'; do
  sleep 0.05
done
head -c 8M /dev/zero > '$WORK/dbdisk/filler' 2>/dev/null
wait \$demo
EOT
    timeout -k 10 900 unshare -m sh "$WORK/full-midday.sh"
    status=$?
    [ $status -ne 3 ] || fail "the database's small disk could not be set up"
    [ $status -eq 1 ] || fail "a database that cannot be saved to mid-day must end the day with status 1, not $status: $(cat "$WORK/full.txt")"
    for line in "The step 'Get Absent Students' could not keep its work: the program said" \
      "The day stops here; the day log is in $dir/drives/d/Parvisto/Logs" \
      "Once that is put right, run the demo again:" \
      "  PV_DEMO_DIR=$dir sh $SRC/scripts/run-demo.sh --unattended"; do
      grep -qxF "$line" "$WORK/full.txt" || fail "the mid-day stop: missing: $line"
    done
    grep -q "^  Parvisto could not save to its database: .*full" "$WORK/full.txt" ||
      fail "the program's own words on the full disk were not passed on"
    [ "$(steps_listed "$WORK/full.txt" | tail -n 1)" = "  Get Absent Students" ] ||
      fail "steps listed after the one that could not keep its work: $(steps_listed "$WORK/full.txt")"
    grep -q "^The day's counts:" "$WORK/full.txt" && fail "the day's counts were given after the stop"
  fi

  # Midnight passes while the day waits for the service's results: every process of the
  # demo reads its clock from a file, moved on to just past the next midnight once the
  # first Send/Receive has ended. The day says why it stops before its next step, and
  # gives no counts, which would read 0.
  lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
  if [ -f "$lib" ]; then
    dir="$WORK/demo-midnight"
    # Offsets are from the real clock; under run-at.sh this run's clock is shifted already.
    base=${FAKETIME:-+0}
    base=${base#+}
    echo "+$base" > "$WORK/clock"
    case "${LD_PRELOAD:-}" in *libfaketime*) preload=$LD_PRELOAD ;; *) preload="$lib${LD_PRELOAD:+:$LD_PRELOAD}" ;; esac
    # The wait for the results is long enough for the clock to be moved in it.
    env -u FAKETIME LD_PRELOAD="$preload" FAKETIME_TIMESTAMP_FILE="$WORK/clock" \
      FAKETIME_DONT_FAKE_MONOTONIC=1 PV_DEMO_DIR="$dir" PV_DEMO_RESULT_DELAY=5 \
      timeout -k 10 900 sh "$SRC/scripts/run-demo.sh" --unattended > "$WORK/midnight.txt" 2>&1 &
    demo=$!
    PIDS="$PIDS $demo"
    # The first Send/Receive has ended once its prompts follow its heading.
    while kill -0 "$demo" 2>/dev/null &&
      ! awk '$0 == "== Send/Receive" { seen = 1; next } seen { found = 1 } END { exit !found }' \
        "$dir/unattended-prompts.txt" 2>/dev/null; do
      sleep 0.05
    done
    echo "+$((base + $(date -d 'tomorrow 00:00:30' +%s) - $(date +%s)))" > "$WORK/clock"
    wait "$demo"
    status=$?
    [ $status -eq 1 ] || fail "a day across midnight must end with status 1, not $status: $(cat "$WORK/midnight.txt")"
    grep -q "^Midnight passed during the unattended day, before the step '[^']*'. The day began on [0-9-]*;$" \
      "$WORK/midnight.txt" || fail "the day across midnight does not say why it stops: $(cat "$WORK/midnight.txt")"
    for line in "the program's next start would begin a new day with an empty call list, so the day's" \
      "counts would read 0. Run the demo again to go through a whole day:" \
      "  PV_DEMO_DIR=$dir sh $SRC/scripts/run-demo.sh --unattended"; do
      grep -qxF "$line" "$WORK/midnight.txt" || fail "the day across midnight: missing: $line"
    done
    grep -q "^The day's counts:\|^The next day:" "$WORK/midnight.txt" &&
      fail "the day across midnight went on to its counts"
    steps_listed "$WORK/midnight.txt" | grep -qx "  Send/Receive for the results" &&
      fail "a step ran after midnight had passed"
  else
    echo "faketime is not installed: the day across midnight was not run"
  fi
  echo "stops: ok"
  exit 0
fi

# The build, played by stand-ins of the package query and of cmake, whose build step says
# its first steps and then runs on (as a long compile does) until it is stopped.
fake_build() {
  mkdir -p "$WORK/bin"
  printf '#!/bin/sh\nprintf "install ok installed"\n' > "$WORK/bin/dpkg-query"
  cat > "$WORK/bin/cmake" <<'EOT'
#!/bin/sh
[ "$1" = --build ] || exit 0
i=1
while [ $i -le 300 ]; do echo "[$i/900] Building CXX object core/CMakeFiles/Step$i.cpp.o"; i=$((i + 1)); done
sleep 600
EOT
  chmod +x "$WORK/bin/dpkg-query" "$WORK/bin/cmake"
}

if [ "$CASE" = signals ]; then
  fake_build
  # Output into a file: the progress line of the first quarter comes while the build goes on.
  PATH="$WORK/bin:$PATH" PV_DEMO_DIR="$WORK/demo-build" PV_DEMO_SKIP_BUILD=0 BUILD_DIR="$WORK/new-build" \
    PV_TEXT_WAIT=60 python3 "$SRC/tests/demo/signal-demo.py" "$WORK/build.txt" "$WORK/build.txt" \
    "Building: 225 of 900 steps done" TERM 30 sh "$SRC/scripts/run-demo.sh" > "$WORK/signal.txt" 2>&1
  [ $? -ne 2 ] || fail "no progress line while the build ran, into a file: $(cat "$WORK/build.txt")"
  # A build whose steps come slowly, a few lines at a time: the line for the step just
  # done comes as it is done, not once a block of later lines has come behind it.
  cat > "$WORK/bin/cmake" <<'EOT'
#!/bin/sh
[ "$1" = --build ] || exit 0
echo "[1/8] Building CXX object core/CMakeFiles/Step1.cpp.o"
echo "[2/8] Building CXX object core/CMakeFiles/Step2.cpp.o"
sleep 600
EOT
  PATH="$WORK/bin:$PATH" PV_DEMO_DIR="$WORK/demo-slow" PV_DEMO_SKIP_BUILD=0 BUILD_DIR="$WORK/slow-build" \
    PV_TEXT_WAIT=30 python3 "$SRC/tests/demo/signal-demo.py" "$WORK/slow.txt" "$WORK/slow.txt" \
    "Building: 2 of 8 steps done" TERM 30 sh "$SRC/scripts/run-demo.sh" > "$WORK/signal.txt" 2>&1
  [ $? -ne 2 ] || fail "the progress line lags the build, into a file: $(cat "$WORK/slow.txt")"

  Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp > "$WORK/xvfb.display" 2>/dev/null &
  PIDS="$PIDS $!"
  N=$(first_line "$WORK/xvfb.display" $!)
  [ -n "$N" ] || fail "no virtual display for the display demo"
  printf 'IDOK SchoolID=1234;Password=demo\nIDOK\nIDOK\n' > "$WORK/answers.txt"
  # The program open on the display; the demo's process is told to stop as a service
  # manager tells it: it ends, and with it the program, the simulator and all it started.
  for sig in INT TERM; do
    dir="$WORK/demo-$sig"
    DISPLAY=":$N" PV_DEMO_DIR="$dir" PV_SCRIPTED_PROMPTS="$WORK/answers.txt" \
      python3 "$SRC/tests/demo/signal-demo.py" "$WORK/out.txt" "$dir/program.log" \
      "prompt RunDialog: CUnallolcatedSMSDlg" "$sig" 30 sh "$SRC/scripts/run-demo.sh" \
      > "$WORK/signal.txt" 2>&1 || fail "kill -$sig: $(cat "$WORK/signal.txt")"
    grep -q "^ended with status" "$WORK/signal.txt" || fail "kill -$sig: $(cat "$WORK/signal.txt")"
    for env in /proc/[0-9]*/environ; do
      grep -qsF "PV_DEMO_DIR=$dir" "$env" && fail "kill -$sig left: $(tr '\0' ' ' < "${env%environ}cmdline")"
    done
  done
  # Force New Day closes the program: the demo says how to start it again.
  DISPLAY=":$N" PV_DEMO_DIR="$WORK/demo-newday" PV_SCRIPTED_PROMPTS="$WORK/answers.txt" \
    PV_COMMAND_AFTER_START=32833 sh "$SRC/scripts/run-demo.sh" > "$WORK/out.txt" 2>&1 ||
    fail "the display demo with Force New Day failed: $(cat "$WORK/out.txt")"
  grep -qF "To restart it, run the demo again:" "$WORK/out.txt" &&
    grep -qF "  PV_DEMO_DIR=$WORK/demo-newday sh $SRC/scripts/run-demo.sh" "$WORK/out.txt" ||
    fail "how to restart after Force New Day is not said: $(cat "$WORK/out.txt")"
  echo "signals: ok"
  exit 0
fi

if [ "$CASE" = hangup ]; then
  fake_build
  for moment in "Building:" "  Get Absent Students" "Press Ctrl+C here"; do
    dir="$WORK/demo-hangup"
    rm -rf "$dir"
    skip=1 build="$BUILD"
    [ "$moment" != "Building:" ] || skip=0 build="$WORK/new-build"
    PATH="$WORK/bin:$PATH" PV_DEMO_DIR="$dir" PV_DEMO_SKIP_BUILD=$skip BUILD_DIR="$build" \
      python3 "$SRC/tests/demo/hangup.py" "$WORK/terminal.txt" "$moment" 60 \
      sh "$SRC/scripts/run-demo.sh" > "$WORK/hangup.txt" 2>&1
    status=$?
    [ $status -ne 2 ] || fail "'$moment' never came: $(cat "$WORK/hangup.txt")"
    [ $status -eq 0 ] || fail "the terminal closed at '$moment' left: $(cat "$WORK/hangup.txt")"
    # Nothing that runs in the demo's folder either, and the simulator's port is free.
    for env in /proc/[0-9]*/environ; do
      grep -qsF "PV_DEMO_DIR=$dir" "$env" && fail "at '$moment' left: $(tr '\0' ' ' < "${env%environ}cmdline")"
    done
    port=$(sed -n 's/^LISTENING //p' "$dir/sim.out" 2>/dev/null)
    if [ -n "$port" ] && ss -Htln "sport = :$port" | grep -q .; then
      fail "at '$moment' the simulator's port $port is still held"
    fi
  done
  echo "hangup: ok"
  exit 0
fi

# browser: the port asked for is taken (a free port that the system gives, taken here, so
# that two runs at once never ask for the same one), and the one after it is a
# connection's own port, listened on by nobody, as a busy machine holds many ports.
python3 -c "import socket,time,sys
for _ in range(50):
  s=socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(1); p=s.getsockname()[1]
  c=socket.socket()
  try:
    c.bind(('127.0.0.1', p + 1))
  except OSError:
    s.close(); c.close(); continue
  c.connect(('127.0.0.1', p)); a=s.accept()
  print(p, flush=True); time.sleep(3600)" > "$WORK/taken.txt" &
PIDS="$PIDS $!"
PORT=$(first_line "$WORK/taken.txt" $!)
[ -n "$PORT" ] || fail "no port could be taken for the test"
PV_DEMO_PORT=$PORT setsid sh "$SRC/scripts/run-demo.sh" > "$WORK/out.txt" 2>&1 &
DEMO_PID=$!
PIDS="$DEMO_PID $PIDS"
# The demo builds its school and runs its day first; a busy machine takes its time.
for _ in $(seq 1 3000); do
  [ -s "$PV_DEMO_DIR/browser.txt" ] && break
  kill -0 "$DEMO_PID" 2>/dev/null || fail "the demo ended early"
  sleep 0.2
done
[ -s "$PV_DEMO_DIR/browser.txt" ] || fail "no browser address after ten minutes"
grep -q "Port $PORT is taken; using" "$WORK/out.txt" || fail "the taken port was not said"
ADDRESS=$(awk '{print $2}' "$PV_DEMO_DIR/browser.txt")
# A second start in the same folder says the demo runs and the address it is served at,
# before it would install or build anything (the running demo's build log stays).
printf 'the running build log\n' > "$PV_DEMO_DIR/build.log"
PV_DEMO_SKIP_BUILD=0 BUILD_DIR="$WORK/never-built" sh "$SRC/scripts/run-demo.sh" > "$WORK/second.txt" 2>&1
[ $? -eq 1 ] || fail "a second start must end with status 1: $(cat "$WORK/second.txt")"
grep -q "already running" "$WORK/second.txt" && grep -qF "  $ADDRESS?autoconnect=1" "$WORK/second.txt" ||
  fail "a second start does not say the browser address: $(cat "$WORK/second.txt")"
[ "$(cat "$PV_DEMO_DIR/build.log")" = "the running build log" ] || fail "a second start wrote the build log"
[ ! -e "$WORK/never-built" ] || fail "a second start built"
PASSWORD=$(awk '{print $4}' "$PV_DEMO_DIR/browser.txt")
case "$ADDRESS" in
  http://127.0.0.1:$PORT/* | http://127.0.0.1:$((PORT + 1))/*) fail "a taken port was used: $ADDRESS" ;;
esac
grep -q "$PASSWORD" "$PV_DEMO_DIR/vnc.pass" 2>/dev/null && fail "the password is stored in the clear"
SHOT="${PV_BINARY_DIR:-$WORK}/demo_browser.png"
python3 "$SRC/tests/demo/browser-page.py" 0 \
  "$ADDRESS?autoconnect=1&resize=scale&password=$PASSWORD" 6 > "$WORK/page.txt" &
PIDS="$PIDS $!"
PAGE=$(first_line "$WORK/page.txt" $!)
[ -n "$PAGE" ] || fail "the browser's page did not start"
# The filled list is a detailed picture; the page still connecting is nearly plain. A busy
# machine may take several tries before the page has connected and drawn within its wait.
# The tries have two minutes in all: each browser run is given the time left as its own
# time-out (it pictures what it has by then) and is killed should it still not return, so
# that a page that never comes fails here in words rather than at ctest's time-out.
BUDGET=120
DEADLINE=$(($(date +%s) + BUDGET))
SIZE=0 TRIES=0
while [ "$SIZE" -le 120000 ]; do
  LEFT=$((DEADLINE - $(date +%s)))
  [ "$LEFT" -ge 5 ] || break
  TRIES=$((TRIES + 1))
  rm -f "$SHOT"
  timeout -k 5 $((LEFT + 15)) chromium --headless --no-sandbox --disable-gpu \
    --disable-background-networking --disable-dev-shm-usage --no-first-run --hide-scrollbars \
    --user-data-dir="$WORK/chromium" --window-size=1300,1060 --timeout=$((LEFT * 1000)) \
    --screenshot="$SHOT" "http://127.0.0.1:$PAGE/" > "$WORK/chromium.txt" 2>&1
  STATUS=$?
  [ "$STATUS" -ne 124 ] && [ "$STATUS" -ne 137 ] ||
    fail "headless Chromium did not return its picture of the page within $((LEFT + 15)) s (try $TRIES)"
  [ "$STATUS" -eq 0 ] || fail "chromium failed: $(tail -3 "$WORK/chromium.txt")"
  SIZE=$(wc -c < "$SHOT" 2>/dev/null || echo 0)
done
[ "$SIZE" -gt 120000 ] ||
  fail "no picture in $BUDGET s shows the program (tries: $TRIES; the last, $SIZE bytes, is $SHOT)"
echo "browser: ok, screenshot $SHOT ($SIZE bytes, try $TRIES, $((BUDGET - DEADLINE + $(date +%s))) s)"
