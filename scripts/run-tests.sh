#!/bin/sh
# Installs what is needed, builds everything and runs every test; GUI tests start their
# own Xvfb server. Arguments go to CMake (CI passes -DPV_WERROR=ON).
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh --tests
sh scripts/build.sh "$@"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"${BUILD_JOBS:-$(nproc)}"
