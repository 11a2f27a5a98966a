#!/usr/bin/env bash
# scripts/install-deps.sh while another apt holds the package lists' lock: it waits, a bounded
# time, then says why it gives up; any other apt failure ends it at once. apt-get, dpkg-query,
# id and sleep are stand-ins: nothing is installed and no time passes.
# Usage: tests/scripts/install-deps-lock-test.sh SOURCE_DIR   (run by CTest)
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -uo pipefail
script="$1/scripts/install-deps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
failures=0
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }

# Every package is missing; the caller is root.
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho 0\n' >"$work/bin/id"
printf '#!/bin/sh\necho "$1" >>"%s/slept"\n' "$work" >"$work/bin/sleep"
# apt-get: the first $LOCKED runs find the lock taken (-1: always), or fail with $OTHER.
cat >"$work/bin/apt-get" <<STUB
#!/bin/sh
echo "\$1" >>"$work/calls"
n=\$(wc -l <"$work/calls")
if [ -n "\${OTHER:-}" ]; then echo "E: \$OTHER" >&2; exit 100; fi
if [ "\$LOCKED" -lt 0 ] || [ "\$n" -le "\$LOCKED" ]; then
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
  echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
  exit 100
fi
STUB
chmod +x "$work/bin/"*

run() {  # LOCKED OTHER: sets status, out, calls, slept
  rm -f "$work/calls" "$work/slept"
  out=$(PATH="$work/bin:$PATH" LOCKED=$1 OTHER=$2 bash "$script" build 2>&1)
  status=$?
  calls=$(tr '\n' ' ' <"$work/calls" 2>/dev/null)
  slept=$(cat "$work/slept" 2>/dev/null | wc -l)
}

run 3 ""
[ $status -eq 0 ] || fail "freed after 3 tries: exit status $status: $out"
[ "$calls" = "update update update update install " ] || fail "freed after 3 tries: apt-get ran: $calls"
[ "$slept" -eq 3 ] || fail "freed after 3 tries: slept $slept times"
[ "$(grep -c 'waiting for another apt' <<<"$out")" -eq 3 ] || fail "freed after 3 tries: said: $out"

run -1 ""
[ $status -ne 0 ] || fail "never freed: exit status 0"
grep -q 'another apt still holds its lock after 900 s' <<<"$out" || fail "never freed: said: $out"
[ "$(wc -w <<<"$calls")" -eq 91 ] || fail "never freed: apt-get ran $(wc -w <<<"$calls") times"
grep -q install <<<"$calls" && fail "never freed: went on to install"

run 0 "Unable to locate package cmake"
[ $status -ne 0 ] || fail "another failure: exit status 0"
[ "$calls" = "update " ] || fail "another failure: apt-get ran: $calls"
[ "$slept" -eq 0 ] || fail "another failure: waited"
grep -q 'Unable to locate package cmake' <<<"$out" || fail "another failure: said: $out"

[ $failures -eq 0 ] && echo "ok    install-deps.sh waits for the lists' lock, a bounded time"
exit $((failures > 0))
