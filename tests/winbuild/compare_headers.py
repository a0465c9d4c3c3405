#!/usr/bin/env python3
"""Compares our Win32 headers with another SDK's: the size and alignment of
every structure they define and the value of every numeric constant. The
values are taken from a program built on our headers; the other SDK's
compiler then checks each one as a static assertion.

    compare_headers.py OUTDIR HOST_CXX SDK_CXX

Differences the other SDK makes by a fixed, newer choice are expected and
listed below; any other difference, or a name it lacks, fails."""
import glob
import os
import re
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
INCLUDE = os.path.join(ROOT, "platform", "win32", "include")
# Our own headers, and the C runtime's, are not the SDK's.
OURS_ONLY = re.compile(r"^(desk.*|stdio|stdlib|mbstring)\.h$")
# That SDK's structures carry fields newer than XP's, or another packing;
# the system relies on the XP-era layouts.
EXPECTED = {"NOTIFYICONDATAA layout", "OPENFILENAMEA layout", "SP_DEVINFO_DATA layout"}
# Where that SDK has no header of the name, the names are looked up without it.
MISSING_HEADERS = {"vidcap.h"}

STRUCT = re.compile(r"\}\s*(\w+)\s*[,;]")
CONSTANT = re.compile(r"^#define\s+(\w+)\s+(?:\(?-?(?:0x[0-9A-Fa-f]+|\d+)[LlUu]*\)?"
                      r"|\(\(\w+\)\s*-?\d+\)|[A-Z_0-9]+(?:\s*\|\s*[A-Z_0-9]+)+)\s*(?:/[/*].*)?$", re.M)


def names():
    headers, structs, constants = [], set(), set()
    for path in sorted(glob.glob(os.path.join(INCLUDE, "*.h"))):
        base = os.path.basename(path)
        if OURS_ONLY.match(base):
            continue
        headers.append(base)
        text = open(path).read()
        structs.update(n for n in STRUCT.findall(text) if n.isupper() or n.startswith("tag"))
        constants.update(CONSTANT.findall(text))
    return headers, sorted(structs), sorted(constants)


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    out, host_cxx, sdk_cxx = argv[1:]
    os.makedirs(out, exist_ok=True)
    headers, structs, constants = names()
    includes = "".join(f"#include <{h}>\n" for h in headers)
    probe = ["#include <windows.h>", includes, "#include <cstdio>", "int main() {"]
    for n in structs:
        probe.append(f'  std::printf("static_assert(sizeof({n}) == %u && alignof({n}) == %u, \\"{n} layout\\");\\n",'
                     f" (unsigned)sizeof({n}), (unsigned)alignof({n}));")
    for n in constants:
        probe.append(f'  std::printf("static_assert((unsigned long long)({n}) == %lluULL, \\"{n} value\\");\\n",'
                     f" (unsigned long long)({n}));")
    probe.append("}")
    with open(os.path.join(out, "probe.cpp"), "w") as f:
        f.write("\n".join(probe) + "\n")
    exe = os.path.join(out, "probe")
    subprocess.run([host_cxx, "-m32", "-fshort-wchar", "-std=c++20", "-w", "-I", INCLUDE,
                    os.path.join(out, "probe.cpp"), "-o", exe], check=True)
    asserts = subprocess.run([exe], check=True, capture_output=True, text=True).stdout
    check = ["#define _WIN32_WINNT 0x0501", "#define WINVER 0x0501", "#define _WIN32_IE 0x0500",
             "#include <windows.h>"]
    check += [f"#include <{h}>" for h in headers if h not in MISSING_HEADERS]
    with open(os.path.join(out, "check.cpp"), "w") as f:
        f.write("\n".join(check) + "\n" + asserts)
    result = subprocess.run([sdk_cxx, "-std=c++20", "-fsyntax-only", "-fmax-errors=0", "-w",
                             os.path.join(out, "check.cpp")], capture_output=True, text=True)
    failed = set(re.findall(r"static assertion failed: (\w+ (?:layout|value))", result.stderr))
    undeclared = set(re.findall(r"‘(\w+)’ (?:was not declared|does not name)", result.stderr))
    # A resource id made by MAKEINTRESOURCE is a pointer, no constant expression.
    other = [l for l in result.stderr.splitlines() if " error: " in l and "static assertion failed" not in l
             and "non-constant condition" not in l and "reinterpret_cast" not in l
             and "was not declared" not in l and "does not name" not in l]
    problems = sorted(failed - EXPECTED) + [f"{n} is not in that SDK" for n in sorted(undeclared)] + other
    for p in problems:
        print(f"compare_headers: {p}", file=sys.stderr)
    if problems:
        return 1
    print(f"headers: {len(structs)} structures and {len(constants)} constants as that SDK has them "
          f"(expected differences: {', '.join(sorted(failed & EXPECTED)) or 'none'})")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
