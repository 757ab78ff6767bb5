#!/bin/sh
# Soaks the shared-folder day: 2 and 4 workstations, each the real program, pressing Get
# Absent Students and then Send/Receive at random moments, N runs each (default 10), and
# prints the table: pupils listed, duplicates, left out, calls received, received twice,
# not sent, messages shown.
#   sh bench/soak-workstations.sh [build folder] [runs] [more options of pv_bench_soak]
set -e
BUILD=${1:-build}
RUNS=${2:-10}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
BENCH="$BUILD/bench/day/pv_bench_soak"
if ! [ -x "$BENCH" ]; then
  echo "Build it first: cmake --build $BUILD --target pv_bench_soak"
  exit 1
fi
export TZ=${TZ:-Europe/London}
if [ -n "$DISPLAY" ]; then
  exec "$BENCH" --runs "$RUNS" "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$BENCH" --runs "$RUNS" "$@"
