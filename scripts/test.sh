#!/usr/bin/env bash
# Runs every test: a normal build, the system built for Windows against
# another SDK's headers, then the tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

echo "== build and test =="
bash scripts/build.sh build
ctest --test-dir build -j"$jobs" --output-on-failure --timeout 600

echo "== the README's run command on a fresh home =="
bash scripts/check-run.sh

echo "== Windows build =="
bash scripts/windows-build.sh build-windows

echo "== sanitizer build and test =="
bash scripts/build.sh build-asan -DDESK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j"$jobs" --output-on-failure --timeout 900
