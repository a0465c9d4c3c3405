#!/usr/bin/env bash
# Captures the reference pictures again into this directory. Look at every
# picture before you commit it: the tests take them as what Windows shows.
set -euo pipefail
cd "$(dirname "$0")/../../.."
cmake --build build --target krmnt_test
DESK_REGENERATE_REFERENCES=1 build/bin/krmnt_test --gtest_filter='Reference.*'
git status --short tests/krmnt/reference
