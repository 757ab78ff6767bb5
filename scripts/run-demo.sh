#!/bin/sh
# Installs what is needed, builds the program, the service simulator and the demo school
# and starts the program on its embedded defaults: a local SQLite database and the
# service simulator with a demo school.
#
# With a display the program's window opens there. Without one, the day is first run
# unattended and its counts are printed; then the program stays open with its window
# served to a web browser on this machine, until Ctrl+C. --unattended stops after the
# unattended day, ended with the next day's rollover.
#
# PV_DEMO_DIR moves the demo's files (default ~/.parvisto-demo); BUILD_DIR the build
# (default build/); PV_DEMO_SKIP_BUILD=1 uses a build that is there already, without
# installing or building.
set -e
cd "$(dirname "$0")/.."
MODE=""
for arg in "$@"; do
  case "$arg" in
    --unattended) MODE=--unattended ;;
    -h | --help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "Unknown option $arg (use --unattended or nothing)"; exit 2 ;;
  esac
done

# The demo folder first: nothing is installed or built when the demo cannot keep its files.
DEMO=${PV_DEMO_DIR:-$HOME/.parvisto-demo}
if ! mkdir -p "$DEMO" 2>/dev/null || ! [ -w "$DEMO" ] || ! touch "$DEMO/.writable" 2>/dev/null; then
  echo "The demo folder $DEMO cannot be written to."
  echo "Set PV_DEMO_DIR to a folder you can write to, for example:"
  echo "  PV_DEMO_DIR=/tmp/parvisto-demo sh scripts/run-demo.sh $MODE"
  exit 1
fi
rm -f "$DEMO/.writable"

BUILD_DIR=${BUILD_DIR:-build}
if [ "${PV_DEMO_SKIP_BUILD:-0}" != 1 ]; then
  sh scripts/install-deps.sh
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
  # Only what the demo runs: not the tests and benchmarks.
  cmake --build "$BUILD_DIR" -j"${BUILD_JOBS:-$(nproc)}" \
    --target ParvistoP pv_servicesim pv_demo_school pv_test_certs
fi
PV_DEMO_DIR="$DEMO" exec sh testing/demo/start-demo.sh "$BUILD_DIR" $MODE
