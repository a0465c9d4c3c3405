#!/usr/bin/env bash
# Sets up and builds what is missing, creates the default machine, starts its
# session server, KrMnt and the browser view in it, then shows how to drive it.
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

# The desktop live in a browser: one view per machine, left running after this
# script returns (it ends with the machine, `desk stop`), its output in view.log.
machine=${DESK_MACHINE:-$HOME/.desk/machine}
url=
if [ -s "$machine/view.pid" ] && tr '\0' ' ' 2>/dev/null <"/proc/$(cat "$machine/view.pid")/cmdline" | grep -q ' view'; then
  url=$(head -n1 "$machine/view.log")
else
  setsid desk view >"$machine/view.log" 2>&1 </dev/null &
  echo $! >"$machine/view.pid"
  # Its address is its first line; a view that could not start says why instead.
  for _ in $(seq 100); do
    url=$(head -n1 "$machine/view.log")
    case $url in http*) break ;; esac
    kill -0 "$(cat "$machine/view.pid")" 2>/dev/null || break
    url=
    sleep 0.1
  done
fi
echo
case $url in
  http*) echo "Use KrMnt with your mouse and keyboard in a browser on this computer: $url" ;;
  *) echo "The browser view did not start: $(cat "$machine/view.log")" >&2 ;;
esac
