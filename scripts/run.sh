#!/usr/bin/env bash
# Sets up and builds what is missing, creates the default machine and starts
# its session server, then shows what to try.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build
export PATH="$PWD/build/bin:$PATH"
desk start
desk status
cat <<EOT

The machine is running (directory above). Try, with build/bin on your PATH:
  export PATH="$PWD/build/bin:\$PATH"
  desk reg get 'HKLM\\SYSTEM\\CurrentControlSet\\Services\\Cam8421'
  desk run --wait 'C:\\Tests\\configprobe.exe'     # reads the tray program's configuration
  desk trace                                      # the machine's debug output
  desk clock manual && desk clock advance 3000
  desk help
  desk stop                                       # ends the machine's processes and server
EOT
