#!/usr/bin/env bash
# Idempotent set-up of a fresh Debian 12 machine for building and testing.
# Adds the i386 architecture and installs only what is missing.
set -euo pipefail

need=(
  build-essential cmake g++-multilib
  libjpeg62-turbo-dev:i386 libgtest-dev:i386 libbenchmark-dev:i386
  libpng-dev:i386 libfreetype-dev:i386 zlib1g-dev:i386
  libcli11-dev nlohmann-json3-dev libjpeg-turbo-progs python3
  fonts-wine fonts-wqy-microhei
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  libboost-dev chromium chromium-driver python3-selenium
)

if [ "$(id -u)" != 0 ]; then
  SUDO=sudo
else
  SUDO=
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  updated=0
fi

missing=()
for p in "${need[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# lib32asan8/lib32ubsan1 come with g++-multilib on Debian 12; check for the sanitizer runtime.
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
echo "setup: all dependencies present"
