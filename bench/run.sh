#!/usr/bin/env bash
# Speed and memory of mrv2psd on two generated documents of palette-indexed pixel art:
#   medium: 8 pages x 8 layers x 512x512     large: 4 pages x 16 layers x 2048x2048 (~1.09 GB PSD)
# Prints, on a machine that may be shared (the load average is printed before and after):
#   - per document: the median wall time of several runs, MB/s of PSD written, peak RSS, and the
#     time dd takes to write a file of the same size to the same folder (the disk's own rate);
#     plain (--plain), plain with RLE and the default file for editors (time and size);
#   - -j: 16 copies of the medium document converted by one call with -j 1, -j 2 and the
#     default, as the default file and the plain one, rounds interleaved, medians, and the
#     speed-up over -j 1; with CPU seconds,
#     which tell the work apart from the waiting on a busy machine;
#   - the peak RSS with --preview of a one-page 30000x30000 document whose layer has no pixels
#     (a file of a few hundred bytes), and of the large document with and without --preview;
#   - 20,000 small documents in one folder converted by one call (-r) with -j 1 and -j 2;
#   - the phases of one conversion (read, inflate, load, lookup, write) from bench/phases.cpp;
#   - with YARDSTICK=DIR (a copy of an external near-limit yardstick with its run.sh), the
#     converter's ratio to it on both documents, the default file and the plain one, measured by
#     it in the same interleaved run, at each vector level (MRV2PSD_VECTOR_LEVEL caps it).
# The page's speed in chromium against the command line's is bench/page.mjs, run apart (it
# needs the page built: scripts/build-web.sh): node bench/page.mjs [--plain] DOCUMENT.mrv...
# Usage: bench/run.sh [RUNS_MEDIUM] [RUNS_LARGE]    (defaults 7 and 3); OUT_DIR=... to choose
# where documents and outputs go (default: a fresh folder under /tmp).
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
cd "$(dirname "$0")/.."
runs_medium=${1:-7}
runs_large=${2:-3}
source bench/common.sh
bench_prepare mrv2psd mrv2psd_phases
program=$PWD/build-bench/app/cli/mrv2psd
echo "documents and outputs in $out; $(nproc) processors; load average $(cut -d' ' -f1-3 /proc/loadavg)"

# Wall seconds, peak KiB and CPU seconds of one run of the program on ARGS.
timed() {
  /usr/bin/time -f '%e %M %U %S' -o "$out/time.txt" "$program" "$@" >/dev/null
  cat "$out/time.txt"
}

# The plain file, the plain file with RLE, and the default (the file for editors).
rle=()
"$program" --help | grep -q -- '--plain' && rle=(rle default)

echo
printf '%-12s %8s %10s %10s %10s %12s %10s\n' doc "psd MB" "median s" "MB/s" "peak MB" "dd s (MB/s)" "x dd"
for doc in medium large; do
  runs=$runs_medium; [ "$doc" = large ] && runs=$runs_large
  for options in plain ${rle[@]+"${rle[@]}"}; do
    case $options in
      plain) args=(--plain) ;;
      rle) args=(--plain --rle) ;;
      *) args=() ;;
    esac
    times=(); rss=()
    for ((i = 0; i < runs; i++)); do
      rm -f "$out/$doc.psd"
      read -r t m _ < <(timed ${args[@]+"${args[@]}"} "$out/$doc.mrv")
      times+=("$t"); rss+=("$m")
    done
    size=$(stat -c %s "$out/$doc.psd")
    med=$(printf '%s\n' "${times[@]}" | median)
    peak=$(printf '%s\n' "${rss[@]}" | sort -n | tail -1)
    ddt=$( { /usr/bin/time -f '%e' dd if=/dev/zero of="$out/dd.bin" bs=1M count=$(( (size + 1048575) / 1048576 )) status=none; } 2>&1 )
    rm -f "$out/dd.bin" "$out/$doc.psd"
    name=$doc; [ "$options" = plain ] || name="$doc $options"
    awk -v d="$name" -v s="$size" -v t="$med" -v p="$peak" -v dd="$ddt" 'BEGIN {
      mb = s / 1e6; printf "%-12s %8.1f %10.3f %10.0f %10.0f %6.2f (%4.0f) %8.2f\n",
        d, mb, t, (t > 0 ? mb / t : 0), p / 1024, dd, (dd > 0 ? mb / dd : 0), (dd > 0 ? t / dd : 0) }'
  done
done

echo
echo "-j: 16 copies of the medium document in one call, the default file and the plain one"
echo "(rounds interleaved, $runs_medium rounds)"
copies="$out/copies"
rm -rf "$copies"; mkdir -p "$copies"
for ((i = 0; i < 16; i++)); do cp "$out/medium.mrv" "$copies/doc$i.mrv"; done
declare -A jtimes=() jcpu=()
mapfile -t jobs_list < <(printf '%s\n' 1 2 "$(nproc)" | sort -un)
kinds=(plain)
[ ${#rle[@]} -gt 0 ] && kinds=(default plain)
for ((i = 0; i < runs_medium; i++)); do
  for kind in "${kinds[@]}"; do
    for jobs in "${jobs_list[@]}"; do
      args=(); [ "$kind" = plain ] && args=(--plain)
      rm -f "$copies"/*.psd
      read -r t m u k < <(timed ${args[@]+"${args[@]}"} -j "$jobs" "$copies"/*.mrv)
      jtimes[$kind $jobs]+="$t "
      jcpu[$kind $jobs]+="$(awk -v u="$u" -v k="$k" 'BEGIN { print u + k }') "
    done
  done
done
rm -rf "$copies"
printf '%-14s %10s %10s %10s\n' jobs "median s" "x -j 1" "cpu s"
for kind in "${kinds[@]}"; do
  base=$(printf '%s\n' ${jtimes[$kind 1]} | median)
  for jobs in "${jobs_list[@]}"; do
    med=$(printf '%s\n' ${jtimes[$kind $jobs]} | median)
    cpu=$(printf '%s\n' ${jcpu[$kind $jobs]} | median)
    awk -v j="$kind -j $jobs" -v t="$med" -v b="$base" -v c="$cpu" \
      'BEGIN { printf "%-14s %10.3f %10.2f %10.2f\n", j, t, (t > 0 ? b / t : 0), c }'
  done
done

echo
echo "--preview's memory (peak RSS)"
[ -f "$out/empty.mrv" ] || build-bench/bench/make_bench_doc 1 1 30000 "$out/empty.mrv" empty
printf '%-34s %10s %10s\n' doc "mrv bytes" "peak MB"
for run in "empty --preview" "large" "large --preview"; do
  read -r doc options <<<"$run"
  rm -f "$out/$doc.psd"
  read -r _ m _ < <(timed $options "$out/$doc.mrv")
  rm -f "$out/$doc.psd"
  printf '%-34s %10s %10.0f\n' "$run" "$(stat -c %s "$out/$doc.mrv")" "$(awk -v m="$m" 'BEGIN { print m / 1024 }')"
done

echo
echo "20,000 small documents (16x16, one layer) in one folder, -r (median of 3)"
many="$out/many"
if [ ! -d "$many" ]; then
  mkdir -p "$many"
  build-bench/bench/make_bench_doc 1 1 16 "$out/small.mrv"
  python3 -c 'import shutil, sys
for i in range(20000): shutil.copyfile(sys.argv[1], "%s/doc%05d.mrv" % (sys.argv[2], i))' \
    "$out/small.mrv" "$many"
fi
printf '%-6s %10s %10s\n' jobs "median s" "cpu s"
for jobs in 1 2; do
  times=(); cpus=()
  for ((i = 0; i < 3; i++)); do
    find "$many" -name '*.psd' -delete
    read -r t _ u k < <(timed -r -j "$jobs" "$many")
    times+=("$t"); cpus+=("$(awk -v u="$u" -v k="$k" 'BEGIN { print u + k }')")
  done
  printf '%-6s %10.3f %10.2f\n' "$jobs" "$(printf '%s\n' "${times[@]}" | median)" \
    "$(printf '%s\n' "${cpus[@]}" | median)"
done
find "$many" -name '*.psd' -delete

for doc in medium large; do
  echo
  echo "phases of one conversion, $doc (median of 3; 'write' is lookup and writing on one thread)"
  build-bench/bench/mrv2psd_phases "$out/$doc.mrv" "$out/phases.psd" 3
done

if [ -n "${YARDSTICK:-}" ]; then
  # Each vector level the processor has, capped by the variable ("best" is the uncapped run).
  for doc in medium large; do
    for options in default --plain; do
      for level in best avx2 portable; do
        converter="env MRV2PSD_VECTOR_LEVEL=$level $program {mrv}"
        [ "$options" = default ] || converter="env MRV2PSD_VECTOR_LEVEL=$level $program $options {mrv}"
        echo
        echo "yardstick, $doc, $options, vector level $level (load $(cut -d' ' -f1 /proc/loadavg)):"
        (cd "$YARDSTICK" && ./run.sh --size "$doc" --no-peers \
           --limits limit-stream,limit-libdeflate-stream-thp --converter "$converter") |
          grep -E '^(limit|converter|CONVERTER|  converter)'
      done
    done
  done
fi
echo
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
