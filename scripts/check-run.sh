#!/usr/bin/env bash
# Runs the README's first command as a newcomer would: on the built tree, in a
# new empty home with no DESK_MACHINE, so the default machine is made from
# nothing. Passes when KrMnt's icon is in that machine's tray; the machine is
# stopped and the home removed either way.
set -euo pipefail
cd "$(dirname "$0")/.."
home=$(mktemp -d)
desk() { env -u DESK_MACHINE HOME="$home" build/bin/desk "$@"; }
finish() {
  desk stop >/dev/null 2>&1 || true
  rm -rf "$home"
}
trap finish EXIT

env -u DESK_MACHINE HOME="$home" bash scripts/run.sh
if ! desk --json tray | grep -q '"icon_module": "C:\\\\Program Files\\\\KarstCam\\\\KrMnt.exe"'; then
  echo "check-run: KrMnt's icon is not in the tray of the new home's machine" >&2
  desk tray >&2 || true
  exit 1
fi
echo "check-run: KrMnt's icon is in the tray of $home/.desk/machine"
