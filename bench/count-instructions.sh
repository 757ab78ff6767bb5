#!/bin/sh
# Runs a bench under callgrind and prints the instructions of each piece of work it marked
# (bench/InstructionCount.h), summed by name: "<table> | <row> | <column>  <instructions>".
# Usage: bench/count-instructions.sh OUTDIR BENCH [ARGS...]
#
# A piece's count is its dump's "totals:" line, the sum of every instruction the dump
# holds: in one profile for all threads (no --separate-threads, under which a client
# request dumps the calling thread alone), and with each piece begun by a dump of what ran
# before it (bench/InstructionCount.h), that is every thread's work since the mark and none
# from before. Begun by callgrind's zeroing instead, neither line is: "totals:" keeps part
# of the work run uncounted before the zeroing, and "summary:" takes each other thread's
# instructions since that thread was last dumped, a worker's or an ended thread's work
# from before the mark. The calibration marks of bench/CountCalibration.h show it; they
# must agree here.
set -eu
out=$1
shift
mkdir -p "$out"
rm -f "$out"/callgrind.out.*
set -- valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out.%p" --dump-line=no \
  --compress-strings=no --compress-pos=no --combine-dumps=no "$@"
# A bench without a display starts itself again under xvfb-run, outside callgrind: give it
# one here, so that the process callgrind watches is the one that works.
[ -n "${DISPLAY:-}" ] || set -- xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
"$@" > "$out/bench.txt" 2> "$out/valgrind.txt" || true
# Each dump names its mark in its "desc: Trigger:" line and its count in "totals:".
for f in "$out"/callgrind.out.*; do
  awk '/^desc: Trigger: Client Request: /{sub(/^desc: Trigger: Client Request: /,""); name=$0}
       /^totals: /{if (name != "" && name != "(between marks)") print name "\t" $2; name=""}' "$f"
done | awk -F'\t' '{sum[$1]+=$2} END {for (n in sum) printf "%s\t%d\n", n, sum[n]}' | sort > "$out/counts.txt"
cat "$out/counts.txt"
# Nothing counted is no count: the bench ran outside callgrind or marked nothing.
if [ ! -s "$out/counts.txt" ]; then
  echo "no piece of work was counted (see $out/valgrind.txt and $out/bench.txt)" >&2
  exit 1
fi
# The calibration's marks of a size and kind alike within 1%, or the counts do not stand.
awk -F'\t' '$1 ~ / \| calibration, / {split($1, p, " \\| "); n = p[1] " (" p[3] ")";
              if (!(n in low) || $2 < low[n]) low[n] = $2; if ($2 > high[n]) high[n] = $2}
            END {bad = 0; for (n in low) if (high[n] > low[n] * 1.01) {
                   printf "calibration %s: the known work counted %d to %d: the count misses or adds work\n", n, low[n], high[n] > "/dev/stderr"; bad = 1}
                 exit bad}' "$out/counts.txt"
