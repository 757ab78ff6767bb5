#!/bin/sh
# Runs a bench under callgrind and prints the instructions of each piece of work it marked
# (bench/InstructionCount.h), summed by name: "<table> | <row> | <column>  <instructions>".
# Usage: bench/count-instructions.sh OUTDIR BENCH [ARGS...]
set -eu
out=$1
shift
mkdir -p "$out"
rm -f "$out"/callgrind.out.*
valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out.%p" --dump-line=no \
  --compress-strings=no --compress-pos=no --combine-dumps=no "$@" > "$out/bench.txt" 2> "$out/valgrind.txt" || true
# Each dump names its mark in its "desc: Trigger:" line and its count in "summary:" or "totals:".
for f in "$out"/callgrind.out.*; do
  awk '/^desc: Trigger: Client Request: /{sub(/^desc: Trigger: Client Request: /,""); name=$0}
       /^(summary|totals): /{if (name != "") {print name "\t" $2; name=""}}' "$f"
done | awk -F'\t' '{sum[$1]+=$2} END {for (n in sum) printf "%s\t%d\n", n, sum[n]}' | sort
