#!/bin/sh
# Runs a command (a ctest run, a test binary) with every process's clock at another date
# and hour, files included: run-at.sh 'YYYY-MM-DD HH:MM[:SS]' command...
# The clock runs on from there. Needs libfaketime (scripts/install-deps.sh --tests) and cc.
set -e
[ $# -ge 2 ] || { echo "usage: $0 'YYYY-MM-DD HH:MM' command..." >&2; exit 2; }
when=$1
shift
lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -f "$lib" ] || { echo "libfaketime is not installed" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
out=${TMPDIR:-/tmp}/pv-dateshift-$(id -u)
mkdir -p "$out"
# Named by the source's checksum: a run going on with another version keeps its own.
shim="$out/libfiletimes-$(cksum < "$here/filetimes.c" | cut -d' ' -f1).so"
if [ ! -f "$shim" ]; then
  cc -shared -fPIC -O2 -o "$shim.$$" "$here/filetimes.c" -ldl -lpthread
  mv -f "$shim.$$" "$shim"
fi
target=$(date -d "$when" +%s)
offset=$((target - $(date +%s)))
export PV_FILE_TIME_SHIFT=$offset
# libfaketime's offset carries its sign: "+N" later, "-N" earlier ("+-N" is not read at all).
case $offset in -*) FAKETIME=$offset ;; *) FAKETIME="+$offset" ;; esac
export FAKETIME NO_FAKE_STAT=1 FAKETIME_DONT_FAKE_MONOTONIC=1
export LD_PRELOAD="$shim:$lib${LD_PRELOAD:+:$LD_PRELOAD}"
exec "$@"
