#!/bin/sh
# Runs a command while every CPU is kept busy by a busy loop of its own, as on a build
# machine that other jobs load; says the load before and after and how long the command
# took. Usage: under-load.sh COMMAND [ARGUMENTS...]
# PV_LOAD_CPUS sets the number of busy loops (the number of CPUs when not set).
set -u
cpus=${PV_LOAD_CPUS:-$(nproc)}
load() { echo "load averages $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) on $(nproc) CPUs"; }
pids=""
stop_load() {
  [ -n "$pids" ] && kill $pids 2>/dev/null
  for p in $pids; do wait "$p" 2>/dev/null; done
  pids=""
}
trap stop_load EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
i=0
while [ "$i" -lt "$cpus" ]; do
  sh -c 'while :; do :; done' &
  pids="$pids $!"
  i=$((i + 1))
done
echo "=== under load: $cpus busy loops beside the command; $(load)"
start=$(date +%s)
status=0
"$@" || status=$?
echo "=== under load: the command took $(($(date +%s) - start)) s and ended with $status; $(load)"
exit $status
