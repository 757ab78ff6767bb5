#!/bin/sh
# Installs what is needed, builds everything and runs every test; GUI tests start their
# own Xvfb server. With --stress the tests run while every CPU is kept busy beside them
# (scripts/under-load.sh), as on a loaded build machine: no test may depend on how fast the
# machine is. Other arguments go to CMake (CI passes -DPV_WERROR=ON).
set -e
cd "$(dirname "$0")/.."
LOADED=""
if [ "${1:-}" = "--stress" ]; then
  LOADED="sh scripts/under-load.sh"
  shift
fi
sh scripts/install-deps.sh --tests
sh scripts/build.sh "$@"
$LOADED ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"${BUILD_JOBS:-$(nproc)}"
