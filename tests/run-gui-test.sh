#!/bin/sh
# Runs one GUI test program on the display given, or on a private Xvfb server.
if [ -n "$DISPLAY" ]; then exec "$@"; fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
