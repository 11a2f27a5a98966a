#!/usr/bin/env bash
# Prints Lighthouse's accessibility and PWA scores of the built page (build-web/site, made by
# scripts/build-web.sh), served from http://127.0.0.1 as the browser tests serve it, with
# Debian's chromium headless; each audit that misses a point is listed under its score.
# Lighthouse 11 is the last with the PWA category; npm fetches it on the first run. Not a test:
# it prints, and fails only when Lighthouse cannot run.
# Usage: scripts/web-lighthouse.sh [SITE_FOLDER]   (default build-web/site)
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
cd "$(dirname "$0")/.."
site=$(realpath "${1:-build-web/site}")
[ -f "$site/index.html" ] || { echo "no page in $site: run scripts/build-web.sh" >&2; exit 1; }
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port" >/dev/null 2>&1 &
server_pid=$!
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" \
    2>/dev/null && break
  sleep 0.1
done
CHROME_PATH=/usr/bin/chromium npm exec --yes --package=lighthouse@11.7.1 -- \
  lighthouse "http://127.0.0.1:$port/index.html" --quiet \
  --only-categories=accessibility,pwa --output=json --output-path="$work/report.json" \
  --chrome-flags="--headless --no-sandbox --disable-gpu --no-first-run --user-data-dir=$work/profile"
node - "$work/report.json" <<'JS'
const report = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));
for (const category of Object.values(report.categories)) {
  console.log(`${category.title}: ${Math.round(category.score * 100)}`);
  for (const { id } of category.auditRefs) {
    const audit = report.audits[id];
    if (audit.score !== null && audit.score < 1) console.log(`  missed: ${id} (${audit.title})`);
  }
}
JS
