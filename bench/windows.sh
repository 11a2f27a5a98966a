#!/usr/bin/env bash
# CPU seconds of the Windows command line under wine beside the Linux one's, on the benchmark's
# medium and large documents (see bench/run.sh), the default file and the plain one (--plain):
# each round runs every case once, Linux then Windows, so both see the same machine; medians.
# The goal is a ratio of at most 1.3 for each.
# What is counted for Windows: user + system CPU of the whole `wine mrv2psd-cli.exe` process
# tree (wine's loader and its start-up in the process included) plus what the wineserver spent
# meanwhile. The wineserver and the prefix's services are started and warmed before the first
# round, as on a Windows that is up: their start-up is not counted.
# The load average is printed with every figure (the machine may be shared).
# Needs the Windows build in build-win (scripts/windows-tests.sh); with YARDSTICK=DIR (a copy
# of the external yardstick) its make_workloads.sh makes the documents instead.
# Usage: bench/windows.sh [ROUNDS]    (default 5); OUT_DIR=... as in bench/run.sh
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
source bench/common.sh
bench_prepare mrv2psd
linux=$PWD/build-bench/app/cli/mrv2psd
windows=$PWD/build-win/app/cli/mrv2psd-cli.exe
[ -x "$windows" ] || { echo "no $windows: run scripts/windows-tests.sh first" >&2; exit 1; }
if [ -n "${YARDSTICK:-}" ]; then
  (cd "$YARDSTICK" && ./make_workloads.sh medium large >/dev/null)
  for doc in medium large; do cp "${BENCH_TMP:-/tmp/bench}/data/$doc/doc.mrv" "$out/$doc.mrv"; done
fi

source scripts/windows-env.sh
trap windows_env_stop EXIT
windows_env_prepare prefix-bench null
# This prefix's server (others' may run too): its working folder is named after the prefix's
# device and inode.
server_dir=$(printf 'server-%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))
wineserver_pid=
for pid in $(pgrep wineserver); do
  [[ $(readlink "/proc/$pid/cwd") != */"$server_dir" ]] || wineserver_pid=$pid
done
[ -n "$wineserver_pid" ] || { echo "no wineserver for $WINEPREFIX" >&2; exit 1; }
echo "documents and outputs in $out; $(nproc) processors; wineserver $wineserver_pid"
echo "Linux:   $("$linux" -v --version | tr '\n' ' ')"
echo "Windows: $(wine "$windows" -v --version | tr -d '\r' | tr '\n' ' ')"

# The wineserver's CPU seconds so far (user + system).
server_cpu() {
  awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) / hz }' "/proc/$wineserver_pid/stat"
}
# CPU seconds (user + system) of one run of COMMAND...
cpu_of() {
  /usr/bin/time -f '%U %S' -o "$out/time.txt" "$@" >/dev/null
  awk '{ print $1 + $2 }' "$out/time.txt"
}

declare -A cpu=() loads=()
cases=("medium default" "medium --plain" "large default" "large --plain")
for ((round = 0; round < rounds; round++)); do
  for case in "${cases[@]}"; do
    read -r doc options <<<"$case"
    args=()
    [ "$options" = default ] || args=("$options")
    loads[$case]+="$(cut -d' ' -f1 /proc/loadavg) "
    rm -f "$out/$doc.psd"
    cpu[$case linux]+="$(cpu_of "$linux" ${args[@]+"${args[@]}"} "$out/$doc.mrv") "
    rm -f "$out/$doc.psd"
    before=$(server_cpu)
    tree=$(cpu_of wine "$windows" ${args[@]+"${args[@]}"} "$(winepath -w "$out/$doc.mrv")")
    cpu[$case wine]+="$(awk -v t="$tree" -v b="$before" -v a="$(server_cpu)" 'BEGIN { print t + a - b }') "
    rm -f "$out/$doc.psd"
  done
  # Wine's own start-up: the same tree answering --version.
  before=$(server_cpu)
  tree=$(cpu_of wine "$windows" --version)
  cpu[start-up]+="$(awk -v t="$tree" -v b="$before" -v a="$(server_cpu)" 'BEGIN { print t + a - b }') "
done

startup=$(printf '%s\n' ${cpu[start-up]} | median)
echo
echo "CPU seconds, median of $rounds interleaved rounds (Windows: the wine tree plus the wineserver;"
echo "the goal is judged on that whole figure; wine's start-up, a --version run, is ${startup} s"
echo "and the last column leaves it out)"
printf '%-16s %9s %9s %7s %7s %9s %s\n' document "Linux s" "wine s" ratio goal "net ratio" \
  "load (each round)"
for case in "${cases[@]}"; do
  l=$(printf '%s\n' ${cpu[$case linux]} | median)
  w=$(printf '%s\n' ${cpu[$case wine]} | median)
  awk -v c="$case" -v l="$l" -v w="$w" -v s="$startup" -v loads="${loads[$case]}" 'BEGIN {
    r = l > 0 ? w / l : 0
    printf "%-16s %9.3f %9.3f %7.2f %7s %9.2f %s\n", c, l, w, r, (r <= 1.3 ? "met" : "MISSED"),
      (l > 0 ? (w - s) / l : 0), loads }'
done
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
