#!/usr/bin/env bash
# fuzz/run.sh [--files] [SECONDS]: builds the libFuzzer target with clang, writes the seed
# corpus, fuzzes for SECONDS (default 600) with one worker, and prints executions, executions per
# second, coverage and findings. With --files each input is converted through real files in a
# fresh temporary folder (reading the source from disk, the output file and its naming, a file
# size limit ending large outputs in EFBIG) instead of from memory into a discarded output. The corpus grows in build-fuzz/corpus across runs; findings (crashes, leaks,
# timeouts, out-of-memory) land in build-fuzz/findings. Replay one with
#   build-fuzz/fuzz/mrv2psd_fuzz FILE
# and add it to fuzz/CrashCases.cpp as a named case once fixed.
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
files=
if [ "${1:-}" = --files ]; then files=1; shift; fi
seconds=${1:-600}
cd "$(dirname "$0")/.."
root=$PWD
build=${MRV2PSD_FUZZ_BUILD:-$root/build-fuzz}

# The conversion runs with the memory budget of fuzz/FuzzConversion.h: a single allocation of
# sixteen budgets, or a process of 2 GiB, means something got past it.
budget_mib=$(sed -n 's/^constexpr std::uint64_t kBudgetBytes = std::uint64_t{\([0-9]*\)} << 20;$/\1/p' \
  fuzz/FuzzConversion.h)
[ -n "$budget_mib" ] || { echo "no kBudgetBytes in fuzz/FuzzConversion.h" >&2; exit 1; }
echo "memory budget: $budget_mib MiB; allocation limit: $((budget_mib * 16)) MiB"

scripts/install-deps.sh fuzz
# Optimised, with debug information and with assertions (no NDEBUG).
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" -DMRV2PSD_FUZZ=ON -DMRV2PSD_BUILD_TESTS=OFF -DMRV2PSD_BUILD_QT=OFF >/dev/null
cmake --build "$build" -j 2 --target mrv2psd_fuzz mrv2psd_fuzz_corpus >"$build/build.log" 2>&1 ||
  { tail -40 "$build/build.log"; exit 1; }

seeds=$build/seeds
corpus=$build/corpus
findings=$build/findings
mkdir -p "$corpus" "$findings"
"$build/fuzz/mrv2psd_fuzz_corpus" "$seeds"
before=$(find "$findings" -type f | wc -l)

log=$build/last-run.log
marker=$build/.run-start
touch "$marker"
extra=()
if [ -n "$files" ]; then
  # The target ignores SIGXFSZ itself, so that the file size limit ends a write in EFBIG.
  extra=(-handle_xfsz=0)
  MRV2PSD_FUZZ_FOLDER=$(mktemp -d /tmp/mrv2psd-fuzz-files.XXXXXX)
  export MRV2PSD_FUZZ_FOLDER
  trap 'rm -rf "$MRV2PSD_FUZZ_FOLDER"' EXIT
  echo "converting through real files in $MRV2PSD_FUZZ_FOLDER"
fi
set +e
"$build/fuzz/mrv2psd_fuzz" "$corpus" "$seeds" \
  -max_total_time="$seconds" -dict=fuzz/mrv.dict -max_len=65536 -timeout=20 \
  -rss_limit_mb=2048 -malloc_limit_mb=$((budget_mib * 16)) \
  -artifact_prefix="$findings/" -print_final_stats=1 "${extra[@]}" >"$log" 2>&1
status=$?
set -e
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|ERROR|SUMMARY|Test unit written' "$log" | tail -20 || true

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
echo "fuzzer exit status: $status"
echo "seconds: $seconds"
echo "executions: ${runs:-unknown}"
echo "executions per second: ${speed:-unknown}"
echo "coverage: $(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)"
echo "corpus: $(find "$corpus" -type f | wc -l) inputs"
new=$(find "$findings" -type f -newer "$marker" | sort)
echo "findings: $(printf '%s' "$new" | grep -c . || true)"
[ -z "$new" ] || printf '  %s\n' $new
