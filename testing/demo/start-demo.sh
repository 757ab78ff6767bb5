#!/bin/sh
# Starts ParvistoP on its embedded defaults in a demo folder: the program folder, the
# drives and the profile all live under $PV_DEMO_DIR (default ~/.parvisto-demo).
set -e
BUILD_DIR=${1:-build}
DEMO=${PV_DEMO_DIR:-$HOME/.parvisto-demo}
mkdir -p "$DEMO/prog" "$DEMO/drives"
export PV_PROGRAM_DIR="$DEMO/prog"
export PV_DRIVE_ROOT="$DEMO/drives"
export PV_PROFILE_FILE="$DEMO/profile.ini"
if [ -z "$DISPLAY" ]; then
  exec xvfb-run -a "$BUILD_DIR/ParvistoP"
fi
exec "$BUILD_DIR/ParvistoP"
