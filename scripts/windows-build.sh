#!/usr/bin/env bash
# Builds the system for 32-bit Windows against the mingw-w64 SDK's headers
# (not ours), to prove that it is Windows code: our headers give every
# structure and constant as that SDK does; every file of the system, the
# outside programs and the framework compiles; keytap.dll links with exactly
# the exports of keytap.def; KrMnt.exe links (with a stand-in for libjpeg)
# and its resource script compiles. Nothing of it runs.
#
#   bash scripts/windows-build.sh [OUTDIR]     (default build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-windows}")
target=i686-w64-mingw32
cxx=$target-g++
for tool in "$cxx" $target-windres $target-objdump $target-nm; do
  command -v "$tool" >/dev/null || { echo "windows-build: $tool is missing (bash scripts/setup.sh)" >&2; exit 1; }
done

rm -rf "$out"
mkdir -p "$out/obj" "$out/include"
# libjpeg's headers as Debian ships them; the Windows build of the library
# takes its "boolean" from the SDK (HAVE_BOOLEAN).
for h in jpeglib.h jmorecfg.h jerror.h; do ln -s "/usr/include/$h" "$out/include/$h"; done
ln -s /usr/include/i386-linux-gnu/jconfig.h "$out/include/jconfig.h"

python3 tests/winbuild/compare_headers.py "$out/headers" "${CXX:-g++}" "$cxx"

flags=(-std=c++20 -D_WIN32_WINNT=0x0501 -DWINVER=0x0501 -D_WIN32_IE=0x0500 -DHAVE_BOOLEAN
       -Wall -Wno-unknown-pragmas -Wno-attributes
       -fno-delete-null-pointer-checks -Wno-nonnull-compare -Wno-cast-function-type  # as the framework's own build
       -Iframework/include -Iapp -Icamera -Isnapshot -Icomponents -Ihook -Iresources -I"$out/include")
sources=(app/*.cpp camera/*.cpp snapshot/*.cpp components/*.cpp hook/*.cpp outside/*/*.cpp
         framework/src/*.cpp tests/winbuild/jpeg_standin.cpp)

# One object per source, named after its path; all in parallel.
export cxx out
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -I{} bash -c '
  src={}; obj="$out/obj/${src//\//_}.o"
  if ! "$0" "${@}" -c "$src" -o "$obj" 2>"$obj.log"; then
    echo "windows-build: $src does not compile for Windows:" >&2; cat "$obj.log" >&2; exit 255
  fi' "$cxx" "${flags[@]}"

obj() { for s in "$@"; do echo "$out/obj/${s//\//_}.o"; done; }
framework=$(for s in framework/src/*.cpp; do
  case $s in */appmodul.cpp|*/dllmodul.cpp) ;; *) obj "$s" ;; esac; done)

# keytap.dll: the hook and the framework, exports from keytap.def only.
$cxx -shared -static-libgcc -static-libstdc++ -o "$out/keytap.dll" $(obj hook/keytap.cpp framework/src/dllmodul.cpp) \
  $framework hook/keytap.def -luser32 -lgdi32 -lcomctl32 -lcomdlg32 -ladvapi32 -lshell32
python3 tests/winbuild/check_exports.py hook/keytap.def "$out/keytap.dll" $target-objdump $target-nm

# KrMnt.exe: a windowed program with its resources and libjpeg's stand-in.
$target-windres -Iframework/include -Iresources -O coff -o "$out/KrMnt.res" resources/KrMnt.rc
$cxx -mwindows -static-libgcc -static-libstdc++ -o "$out/KrMnt.exe" \
  $(obj app/*.cpp camera/*.cpp snapshot/*.cpp components/*.cpp framework/src/appmodul.cpp \
        tests/winbuild/jpeg_standin.cpp) \
  $framework "$out/KrMnt.res" \
  -lshell32 -lshlwapi -lcomctl32 -lcomdlg32 -lole32 -loleaut32 -lolepro32 -lwinmm -lgdi32 -luser32 \
  -ladvapi32 -lstrmiids -luuid -lksproxy -lksuser
echo "windows-build: ${#sources[@]} files compile for Windows; keytap.dll and KrMnt.exe link"
