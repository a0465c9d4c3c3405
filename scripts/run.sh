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
docs/getting-started.md walks through it. With build/bin on your PATH
(export PATH="$PWD/build/bin:\$PATH"), try:
  desk tray click --right && desk menu        # KrMnt's menu opens 100 ms after the click
  desk menu choose "Camera Frequency" 60Hz    # an item of the submenu, by its path
  desk camera props camera                    # the camera's power-line frequency now
  main=\$(desk main-window KrMnt.exe)          # the hidden window that takes KrMnt's commands
  desk send \$main WM_COMMAND 32771            # the zoom panel (hidden again 3 s later)
  desk post \$main WM_COMMAND 32773            # take a picture: the image viewer opens
  viewer=\$(desk wait window --title "Image Viewer") && desk wait idle
  desk capture \$viewer picture.png          # what the viewer shows, as a PNG file
  desk device unplug camera                   # the icon shows the absent camera within 3 s
  desk trace                                  # the machine's debug output
  desk help
  desk stop                                   # ends the machine's processes and server
EOT
