#!/usr/bin/env bash
# KrMnt's figures on this machine: time from process start to its icon in
# the tray, then resident memory and CPU time while it idles for a minute of
# real time (real clock; the camera plugged in).
#   benchmarks/krmnt_figures.sh [BUILD_DIR] [IDLE_SECONDS]
set -euo pipefail
build=${1:-build}
idle=${2:-60}
desk="$build/bin/desk"
machine=$(mktemp -d /tmp/krmnt-figures-XXXXXX)
trap '"$desk" --machine "$machine" stop >/dev/null 2>&1 || true; rm -rf "$machine"' EXIT
d() { "$desk" --machine "$machine" "$@"; }

d start >/dev/null
runs=5
total_ms=0
for i in $(seq $runs); do
  t0=$(date +%s%N)
  pid=$(d run 'C:\Program Files\KarstCam\KrMnt.exe')
  d wait tray --timeout 30 >/dev/null
  t1=$(date +%s%N)
  ms=$(( (t1 - t0) / 1000000 ))
  total_ms=$(( total_ms + ms ))
  echo "start to tray icon, run $i: ${ms} ms"
  if [ "$i" -lt "$runs" ]; then
    d kill "$pid" >/dev/null
    d wait exit "$pid" >/dev/null || true
  fi
done
echo "start to tray icon, mean of $runs: $(( total_ms / runs )) ms (goal 50 ms)"

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(cpu)
sleep "$idle"
after=$(cpu)
rss_kib=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
echo "idle ${idle} s: CPU $(( (after - before) * 1000 / ticks )) ms (goal: indistinguishable from 0)"
echo "resident memory: $(( rss_kib / 1024 )).$(( (rss_kib % 1024) * 10 / 1024 )) MiB (goal under 8 MiB)"
