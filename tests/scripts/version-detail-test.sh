#!/usr/bin/env bash
# `PROGRAM -v --version` names the inflater the build has and the vector level this processor
# offers (read from /proc/cpuinfo, where the kernel lists only what it saves), and
# MRV2PSD_VECTOR_LEVEL caps the level. PROGRAM may be run through an emulator (wine).
# Usage: tests/scripts/version-detail-test.sh INFLATER PROGRAM [EMULATOR...]   (run by CTest)
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 INFLATER PROGRAM [EMULATOR...]" >&2; exit 2; }
inflater=$1 program=$2
shift 2

flags=" $(grep -m 1 '^flags' /proc/cpuinfo | cut -d: -f2) "
has() { for flag in "$@"; do [[ $flags == *" $flag "* ]] || return 1; done; }
if has avx512f avx512bw avx512vbmi bmi2; then
  best=avx512
elif has avx2 bmi2; then
  best=avx2
else
  best=portable
fi
echo "this processor: $best"

levels=(portable avx2 avx512)
rank() { local i; for i in 0 1 2; do [ "${levels[$i]}" != "$1" ] || echo $i; done; }

failed=0
# No cap, and each level as the cap: the lower of the cap and this processor's best runs.
for cap in "" "${levels[@]}"; do
  expected=$best
  if [ -n "$cap" ] && [ "$(rank "$cap")" -lt "$(rank "$best")" ]; then expected=$cap; fi
  if [ -n "$cap" ]; then
    out=$(MRV2PSD_VECTOR_LEVEL=$cap "$@" "$program" -v --version | tr -d '\r')
  else
    out=$(env -u MRV2PSD_VECTOR_LEVEL "$@" "$program" -v --version | tr -d '\r')
  fi
  line=$(sed -n 2p <<<"$out")
  want="inflater $inflater, vector level $expected"
  if [ "$line" = "$want" ] && [ "$(wc -l <<<"$out")" -eq 2 ]; then
    echo "ok    cap '${cap}': $line"
  else
    echo "FAIL  cap '${cap}': got $(printf %q "$out"), expected a second line '$want'"
    failed=1
  fi
done
# Without -v the answer stays the version alone.
plain=$("$@" "$program" --version | tr -d '\r')
if [ "$(wc -l <<<"$plain")" -ne 1 ]; then
  echo "FAIL  --version alone: $(printf %q "$plain")"
  failed=1
fi
exit $failed
