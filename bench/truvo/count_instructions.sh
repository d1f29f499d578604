#!/usr/bin/env bash
# Instruction counts of the builder benchmark's chunks under callgrind (10^5
# calls each side, one benchmark iteration), printed beside each other with
# the ratio. Usage: bench/truvo/count_instructions.sh [path to truvo_builders_bench]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bench=${1:-$root/build/release/bench/truvo/truvo_builders_bench}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" "$bench" \
  --benchmark_filter=. --benchmark_min_time=0 >/dev/null 2>"$out/valgrind.log"
callgrind_annotate --inclusive=yes "$out/cg.out" >"$out/annotated.txt"
ir() { awk -v f="$1" '$0 ~ (" " f " ") || $0 ~ (":" f " ") || $0 ~ (" " f "$") {gsub(",", "", $1); print $1; exit}' "$out/annotated.txt"; }
for name in SetInputSource SetOutFormat WriteFpgaData; do
  b=$(ir "builder$name"); r=$(ir "reference$name")
  printf '%-16s builder %12s Ir  reference %12s Ir  ratio %.3f\n' "$name" "$b" "$r" "$(echo "$b / $r" | bc -l)"
done
