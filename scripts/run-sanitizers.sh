#!/bin/sh
# Builds the headless program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ (or $ASAN_BUILD_DIR) and runs every test
# there, the fuzz corpora included. Any sanitizer finding stops its test and fails the run.
set -e
cd "$(dirname "$0")/.."
BUILD_DIR=${ASAN_BUILD_DIR:-build-asan}
start=$(date +%s)

# -Og -g1 keeps the instrumented build quick (full debug information triples the compile
# time of the test files) while traces still name files and lines; asserts stay on. The
# instrumentation makes GCC see uninitialised reads in library templates that are not
# there (std::function inside <regex>); the normal build keeps that warning as an error.
# _GLIBCXX_ASSERTIONS checks the index of every string and vector access, which catches a
# read just outside a short string that AddressSanitizer cannot see (it lies inside the
# string object itself).
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-Og -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-Og -g1" \
  -DPV_SANITIZE=ON -DPV_BUILD_GUI=OFF -DCMAKE_CXX_FLAGS="-Wno-maybe-uninitialized -D_GLIBCXX_ASSERTIONS" \
  "$@" >/dev/null
cmake --build "$BUILD_DIR" -j"${BUILD_JOBS:-$(nproc)}"
built=$(date +%s)
echo "sanitizer build took $((built - start)) s"

# A leak counts as a finding; libraries outside the project that keep memory until exit
# are listed in the suppressions file.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_init_order=1:detect_stack_use_after_return=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan-suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"${BUILD_JOBS:-$(nproc)}" || status=$?
echo "sanitizer tests took $(($(date +%s) - built)) s (stage $(($(date +%s) - start)) s)"
exit $status
