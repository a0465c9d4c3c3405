#!/usr/bin/env bash
# A day of KrMnt on the manual clock: the session server's resident memory
# and the sizes of its logs after each simulated hour. Goal: deskd's memory
# flat after the first hour; deskd.log and debug.log within their limits
# (each with one previous file kept beside it).
#   benchmarks/krmnt_soak.sh [BUILD_DIR] [HOURS]
set -euo pipefail
build=${1:-build}
hours=${2:-24}
desk="$build/bin/desk"
machine=$(mktemp -d /tmp/krmnt-soak-XXXXXX)
trap '"$desk" --machine "$machine" stop >/dev/null 2>&1 || true; rm -rf "$machine"' EXIT
d() { "$desk" --machine "$machine" "$@"; }

d start --clock manual >/dev/null
d run 'C:\Program Files\KarstCam\KrMnt.exe' >/dev/null
d wait idle --timeout 30 >/dev/null
server=$(d --json status | sed -n 's/.*"server_pid": *\([0-9]*\).*/\1/p')
rss() { awk '/VmRSS/ {print $2}' "/proc/$server/status"; }
size() { if [ -f "$1" ]; then stat -c %s "$1"; else echo 0; fi; }

t0=$(date +%s%N)
echo "hour  deskd RSS KiB  debug.log  debug.log.1  deskd.log"
echo "   0  $(rss)"
first=0
for h in $(seq "$hours"); do
  d clock advance --timeout 300 3600000 >/dev/null
  now=$(rss)
  [ "$h" -eq 1 ] && first=$now
  printf "%4d  %13d  %9d  %11d  %9d\n" "$h" "$now" "$(size "$machine/debug.log")" \
    "$(size "$machine/debug.log.1")" "$(size "$machine/deskd.log")"
done
t1=$(date +%s%N)
echo "growth after the first hour: $(( $(rss) - first )) KiB (goal: 0, within a page or two)"
echo "real time for ${hours} simulated hours: $(( (t1 - t0) / 1000000 )) ms"
