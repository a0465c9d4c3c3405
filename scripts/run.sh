#!/usr/bin/env bash
# Sets up and builds what is missing, creates the default machine, starts its
# session server and KrMnt in it, then shows how to drive it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build
export PATH="$PWD/build/bin:$PATH"
desk start
desk status
krmnt='C:\Program Files\KarstCam\KrMnt.exe'
# A machine keeps running between calls: start KrMnt only when it is not there yet.
if ! desk --json ps | grep -q 'KrMnt.exe'; then
  desk run "$krmnt" >/dev/null
fi
desk wait tray --timeout 30 >/dev/null
echo
desk tray
cat <<EOT

KrMnt is running in the machine above, with its icon in the notification area.
With build/bin on your PATH (export PATH="$PWD/build/bin:\$PATH"), try:
  desk tray click --right && desk menu      # the tray menu; desk menu choose 60Hz
  desk camera log camera                    # what the camera's driver was asked
  desk windows --all                        # KrMnt's hidden main window
  desk send HWND WM_COMMAND 32771           # the zoom panel (HWND from desk windows)
  desk post HWND WM_COMMAND 32773           # take a picture: the image viewer opens
  desk capture VIEWER /tmp/viewer.png       # what the viewer shows, as a PNG file
  desk device unplug camera                 # the icon shows the absent camera within 3 s
  desk trace                                # the machine's debug output
  desk send HWND WM_COMMAND 32772           # ends KrMnt
  desk help
  desk stop                                 # ends the machine's processes and server
EOT
