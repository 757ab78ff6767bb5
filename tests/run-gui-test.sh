#!/bin/sh
# Runs one GUI test program on the display given, or on a private Xvfb server. Xvfb takes a
# free display number itself and says which once it is ready, so tests started at once (by
# this run or by another run on the same machine) never race for one, and a busy machine's
# slow start is waited for. With --own-display first, always on a private one (a test that
# runs a window manager or drives the mouse and keys); PV_OWN_SCREEN=WxH sizes a private
# display (1280x1024 unless said).
own=""
if [ "$1" = "--own-display" ]; then
  own=1
  shift
fi
if [ -n "$DISPLAY" ] && [ -z "$own" ]; then exec "$@"; fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/pv-xvfb.XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 "${PV_OWN_SCREEN:-1280x1024}x24" -nolisten tcp 3> "$dir/display" 2> "$dir/log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
n=""
while [ -z "$n" ] && kill -0 "$xvfb" 2>/dev/null; do
  sleep 0.05
  n=$(sed -n '1{/^[0-9][0-9]*$/p;}' "$dir/display")
done
if [ -z "$n" ]; then
  echo "Xvfb did not start:"
  cat "$dir/log"
  exit 1
fi
DISPLAY=":$n" "$@"
