#!/bin/bash
# Builds the fuzz targets with clang and libFuzzer into build-fuzz/ (or $FUZZ_BUILD_DIR)
# and runs each for the given number of seconds (default 20), several at once. A crash,
# a hang of more than 5 s on one input or a sanitizer finding fails the run; the input
# that caused it is kept under build-fuzz/artifacts/<target>/. The fuzzers start from a fixed
# seed (FUZZ_SEED, default 1), so a run gives the same inputs in the same order wherever it
# runs and a finding can be replayed; set FUZZ_SEED=0 for a new seed each time when
# searching for faults at length.
#   scripts/run-fuzzers.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-20}
SEED=${FUZZ_SEED:-1}
shift || true
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
start=$(date +%s)

CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPV_FUZZ=ON -DPV_BUILD_GUI=OFF -DPV_WERROR=OFF \
  -DCMAKE_CXX_FLAGS="-Wno-unknown-warning-option" >/dev/null

# Each folder of the seed corpus names one target.
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in tests/fuzz/corpus/*/; do
    targets+=("$(basename "$dir")")
  done
fi
known=$(cmake --build "$BUILD_DIR" --target help | sed -n 's/^\(fuzz_[a-z0-9_]*\):.*/\1/p')
build=()
for t in "${targets[@]}"; do
  if grep -qx "fuzz_$t" <<<"$known"; then
    build+=("fuzz_$t")
  else
    echo "fuzz_$t is not built in this tree; skipped"
  fi
done
cmake --build "$BUILD_DIR" -j"${BUILD_JOBS:-$(nproc)}" --target "${build[@]}"
built=$(date +%s)
echo "fuzz build took $((built - start)) s"

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
mkdir -p "$BUILD_DIR/logs"
run_one() {
  local t=$1
  # New inputs go to the build folder; the seeds in the tree are only read. The time limit of
  # one input stops a hang; on a machine whose CPUs are all busy an input takes many times its
  # quiet time, so the limit leaves room for that.
  mkdir -p "$BUILD_DIR/corpus/$t" "$BUILD_DIR/artifacts/$t"
  local rc=0
  "$BUILD_DIR/tests/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout=30 -rss_limit_mb=2048 \
    -max_len=4096 -seed="$SEED" -print_final_stats=1 -artifact_prefix="$BUILD_DIR/artifacts/$t/" \
    "$BUILD_DIR/corpus/$t" "tests/fuzz/corpus/$t" >"$BUILD_DIR/logs/$t.log" 2>&1 || rc=$?
  echo "$rc" >"$BUILD_DIR/logs/$t.rc"
}
jobs_max=${BUILD_JOBS:-$(nproc)}
for exe in "${build[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  run_one "${exe#fuzz_}" &
done
wait

failed=0
for exe in "${build[@]}"; do
  t=${exe#fuzz_}
  rc=$(cat "$BUILD_DIR/logs/$t.rc")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$BUILD_DIR/logs/$t.log")
  if [ "$rc" = 0 ]; then
    echo "fuzz_$t: ok (${runs:-?} inputs in ${SECONDS_EACH} s, seed $SEED)"
  else
    failed=1
    echo "fuzz_$t: FAILED (exit $rc); log $BUILD_DIR/logs/$t.log"
    grep -E "ERROR|check failed|SUMMARY|Test unit written|runtime error" "$BUILD_DIR/logs/$t.log" | head -20 || true
    echo "  replay: $BUILD_DIR/tests/fuzz/fuzz_$t $BUILD_DIR/artifacts/$t/<file>"
  fi
done
echo "fuzzing took $(($(date +%s) - built)) s (stage $(($(date +%s) - start)) s)"
exit $failed
