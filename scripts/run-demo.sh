#!/bin/sh
# Installs what is needed, builds the program, the service simulator and the demo school
# and starts the program on its embedded defaults: a local SQLite database and the
# service simulator with a demo school.
#
# --mis KIND picks the school's MIS (default cmis): the demo school is given in that MIS's
# own shape and the workstation is set up for it (its settings, helper program and files,
# and the stand-in that plays the MIS). --mis help lists the kinds.
#
# With a display the program's window opens there. Without one, the day is first run
# unattended and its counts are printed; then the program stays open with its window
# served to a web browser on this machine, until Ctrl+C. --unattended stops after the
# unattended day, ended with the next day's rollover.
#
# PV_DEMO_DIR moves the demo's files (default ~/.parvisto-demo, ~/.parvisto-demo-KIND for
# another MIS); BUILD_DIR the build (default build/); PV_DEMO_SKIP_BUILD=1 uses a build
# that is there already, without installing or building.
set -e
cd "$(dirname "$0")/.."
MODE=""
MIS=cmis
# The MIS kinds: CMIS, and the generator's roads (the first fields of the table's rows in
# testing/demo/DemoRoads.cpp, which pv_demo_school --roads lists once built).
kinds() {
  echo "cmis	CMIS (the default)"
  sed -n 's/^    {"\([a-z0-9]*\)", "\([A-Za-z0-9]*\)",.*/\1	\2/p' testing/demo/DemoRoads.cpp
}
while [ $# -gt 0 ]; do
  case "$1" in
    --unattended) MODE=--unattended ;;
    --mis)
      MIS=${2:-help}
      [ $# -lt 2 ] || shift
      if [ "$MIS" = help ] || ! kinds | cut -f1 | grep -qx "$MIS"; then
        [ "$MIS" = help ] || echo "There is no MIS kind $MIS in the demo."
        echo "The MIS kinds (--mis KIND):"
        kinds | sed 's/^/  /'
        [ "$MIS" = help ] && exit 0
        exit 2
      fi
      ;;
    -h | --help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "Unknown option $1 (use --mis KIND, --unattended or nothing)"; exit 2 ;;
  esac
  shift
done

# The demo folder first: nothing is installed or built when the demo cannot keep its files.
# Each MIS has a demo folder of its own unless one is given.
DEMO=${PV_DEMO_DIR:-$HOME/.parvisto-demo}
[ -n "${PV_DEMO_DIR:-}" ] || [ "$MIS" = cmis ] || DEMO="$HOME/.parvisto-demo-$MIS"
. testing/demo/disk-space.sh
if ! mkdir -p "$DEMO" 2>/dev/null || ! [ -w "$DEMO" ] || ! touch "$DEMO/.writable" 2>/dev/null; then
  echo "The demo folder $DEMO cannot be written to."
  say_if_disk_full "$DEMO" || true
  echo "Set PV_DEMO_DIR to a folder you can write to, for example:"
  echo "  PV_DEMO_DIR=/tmp/parvisto-demo sh scripts/run-demo.sh --mis $MIS $MODE"
  exit 1
fi
rm -f "$DEMO/.writable"
# A demo already running in the folder is said before anything is installed or built (a
# build would write over the running demo's build log).
if ! flock -n "$DEMO/demo.lock" true 2>/dev/null; then
  . testing/demo/already-running.sh
  already_running "$DEMO"
  exit 1
fi

BUILD_DIR=${BUILD_DIR:-build}
if [ "${PV_DEMO_SKIP_BUILD:-0}" != 1 ]; then
  sh scripts/install-deps.sh
  [ -f "$BUILD_DIR/build.ninja" ] ||
    echo "The first build takes several minutes (longer on a busy machine); later starts build only what changed."
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
  # Only what the demo runs: not the tests and benchmarks; on another MIS, the stand-ins
  # of its helper programs.
  MIS_TARGETS=""
  [ "$MIS" = cmis ] || MIS_TARGETS="pv_fake_helpers pv_fake_mis_helpers"
  # One line says how far the build is; the compiler's own lines go to the build log.
  BUILD_LOG="$DEMO/build.log"
  echo "Building the program; the full build log is kept in $BUILD_LOG"
  TTY=0
  [ -t 1 ] && TTY=1
  STATUS="$DEMO/build.status"
  # mawk (Debian's awk) reads a pipe in large blocks and would show the count of a step
  # long past; it reads line by line when interactive.
  AWK_LINES=""
  awk -W version 2>&1 | grep -qi mawk && AWK_LINES="-W interactive"
  # shellcheck disable=SC2086
  { NINJA_STATUS="[%f/%t] " cmake --build "$BUILD_DIR" -j"${BUILD_JOBS:-$(nproc)}" \
      --target ParvistoP pv_servicesim pv_demo_school pv_test_certs $MIS_TARGETS 2>&1
    echo $? > "$STATUS"; } | tee "$BUILD_LOG" | awk $AWK_LINES -v tty="$TTY" '
    match($0, /^\[[0-9]+\/[0-9]+\]/) {
      split(substr($0, 2, RLENGTH - 2), step, "/")
      done = step[1] + 0; total = step[2] + 0
      if (tty) {
        printf "\rBuilding: %d of %d steps done (%d%%)", done, total, 100 * done / total
        fflush()
      } else if (int(4 * done / total) > quarter) {
        # Into a pipe or a log as it happens, not when the build ends.
        quarter = int(4 * done / total)
        printf "Building: %d of %d steps done\n", done, total
        fflush()
      }
    }
    END { if (tty && total) printf "\n" }'
  if [ "$(cat "$STATUS" 2>/dev/null)" != 0 ]; then
    echo "The build failed. Its last lines (the whole log is $BUILD_LOG):"
    tail -n 20 "$BUILD_LOG"
    say_if_disk_full "$BUILD_DIR" "$DEMO" || true
    exit 1
  fi
  rm -f "$STATUS"
  echo "The build is done."
fi
PV_DEMO_DIR="$DEMO" PV_DEMO_MIS="$MIS" exec sh testing/demo/start-demo.sh "$BUILD_DIR" $MODE
