#!/bin/sh
# Installs what is needed, builds the program and starts it on its embedded defaults: a
# local SQLite database and the service simulator with a demo school.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh
exec sh testing/demo/start-demo.sh "${BUILD_DIR:-build}"
