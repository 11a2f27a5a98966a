#!/usr/bin/env bash
# Speed and memory of mrv2psd on two generated documents of palette-indexed pixel art:
#   medium: 8 pages x 8 layers x 512x512     large: 4 pages x 16 layers x 2048x2048 (~1.09 GB PSD)
# Prints the median wall time of several runs, MB/s of PSD written, peak RSS, and the time dd
# takes to write a file of the same size to the same folder (the disk's own rate).
# Usage: bench/run.sh [RUNS_MEDIUM] [RUNS_LARGE]    (defaults 7 and 3); OUT_DIR=... to choose
# where documents and outputs go (default: a fresh folder under /tmp).
set -euo pipefail
cd "$(dirname "$0")/.."
runs_medium=${1:-7}
runs_large=${2:-3}
scripts/install-deps.sh bench

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMRV2PSD_BUILD_TESTS=OFF \
  -DMRV2PSD_BUILD_QT=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target mrv2psd make_bench_doc >/dev/null

out=${OUT_DIR:-$(mktemp -d /tmp/mrv2psd-bench.XXXXXX)}
mkdir -p "$out"
echo "documents and outputs in $out"
[ -f "$out/medium.mrv" ] || build-bench/tools/mrvwriter/make_bench_doc 8 8 512 "$out/medium.mrv"
[ -f "$out/large.mrv" ] || build-bench/tools/mrvwriter/make_bench_doc 4 16 2048 "$out/large.mrv"

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

printf '%-7s %8s %10s %10s %10s %12s %10s\n' doc "psd MB" "median s" "MB/s" "peak MB" "dd s (MB/s)" "x dd"
for doc in medium large; do
  runs=$runs_medium; [ "$doc" = large ] && runs=$runs_large
  times=(); rss=()
  for ((i = 0; i < runs; i++)); do
    rm -f "$out/$doc.psd"
    /usr/bin/time -f '%e %M' -o "$out/time.txt" build-bench/app/cli/mrv2psd "$out/$doc.mrv" >/dev/null
    read -r t m <"$out/time.txt"
    times+=("$t"); rss+=("$m")
  done
  size=$(stat -c %s "$out/$doc.psd")
  med=$(printf '%s\n' "${times[@]}" | median)
  peak=$(printf '%s\n' "${rss[@]}" | sort -n | tail -1)
  ddt=$( { /usr/bin/time -f '%e' dd if=/dev/zero of="$out/dd.bin" bs=1M count=$(( (size + 1048575) / 1048576 )) status=none; } 2>&1 )
  rm -f "$out/dd.bin" "$out/$doc.psd"
  awk -v d="$doc" -v s="$size" -v t="$med" -v p="$peak" -v dd="$ddt" 'BEGIN {
    mb = s / 1e6; printf "%-7s %8.1f %10.3f %10.0f %10.0f %6.2f (%4.0f) %8.2f\n",
      d, mb, t, (t > 0 ? mb / t : 0), p / 1024, dd, (dd > 0 ? mb / dd : 0), (dd > 0 ? t / dd : 0) }'
done
