#!/usr/bin/env bash
# What the output choices cost and give, on the benchmark documents (see bench/run.sh) and the
# example documents: for each set of flags, the median wall time of several runs, the peak RSS
# and the PSD's size, beside the plain file's.
# Usage: bench/choices.sh [RUNS_MEDIUM] [RUNS_LARGE]    (defaults 7 and 3); OUT_DIR=... as in
# bench/run.sh (the generated documents are reused when present).
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
cd "$(dirname "$0")/.."
runs_medium=${1:-7}
runs_large=${2:-3}
source bench/common.sh
bench_prepare mrv2psd
echo "documents and outputs in $out; load average $(cut -d' ' -f1-3 /proc/loadavg)"
cp examples/*.mrv "$out/"
# The plain file and each choice on it, then the default: the file for editors.
flag_sets=("--plain" "--plain --rle" "--plain --preview" "--plain --preview --rle"
  "--plain --unicode-names --preview --rle" "")

printf '%-16s %-32s %12s %8s %10s %9s\n' doc flags "psd bytes" "% raw" "median s" "peak MB"
for mrv in "$out"/*.mrv; do
  doc=$(basename "$mrv" .mrv)
  runs=1
  [ "$doc" = medium ] && runs=$runs_medium
  [ "$doc" = large ] && runs=$runs_large
  raw=0
  for flags in "${flag_sets[@]}"; do
    times=(); rss=()
    for ((i = 0; i < runs; i++)); do
      rm -f "$out/$doc.psd"
      # shellcheck disable=SC2086  # the flags are words
      /usr/bin/time -f '%e %M' -o "$out/time.txt" build-bench/app/cli/mrv2psd $flags "$mrv" \
        >/dev/null 2>&1
      read -r t m <"$out/time.txt"
      times+=("$t"); rss+=("$m")
    done
    size=$(stat -c %s "$out/$doc.psd")
    rm -f "$out/$doc.psd"
    [ "$flags" = --plain ] && raw=$size
    med=$(printf '%s\n' "${times[@]}" | median)
    peak=$(printf '%s\n' "${rss[@]}" | sort -n | tail -1)
    awk -v d="$doc" -v f="${flags:-(default)}" -v s="$size" -v r="$raw" -v t="$med" -v p="$peak" \
      'BEGIN { printf "%-16s %-32s %12d %7.1f%% %10.3f %9.0f\n", d, f, s, 100 * s / r, t, p / 1024 }'
  done
done
