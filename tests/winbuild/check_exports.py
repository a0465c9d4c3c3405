#!/usr/bin/env python3
"""Checks a Windows DLL's export table against its .def file: the same
names with the same ordinals and nothing else, each name leading to the
function the .def maps it to.

    check_exports.py LIBRARY.def LIBRARY.dll OBJDUMP NM"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "cmake"))
import def_exports  # noqa: E402


def dll_exports(dll, objdump):
    text = subprocess.run([objdump, "-p", dll], check=True, capture_output=True, text=True).stdout
    base = int(re.search(r"^Ordinal Base\s+(\d+)", text, re.M).group(1))
    rvas = {}
    section = text[text.index("Export Address Table -- Ordinal Base"):]
    for m in re.finditer(r"^\s*\[\s*(\d+)\] \+base\[\s*(\d+)\]\s+([0-9a-f]+) Export RVA", section, re.M):
        rvas[int(m.group(2))] = int(m.group(3), 16)
    names = {}
    table = text[text.index("[Ordinal/Name Pointer] Table"):]
    for line in table.splitlines()[1:]:
        m = re.match(r"^\s*\[\s*(\d+)\] (\S+)$", line)
        if not m:
            break
        names[m.group(2)] = int(m.group(1)) + base
    image_base = int(re.search(r"^ImageBase\s+([0-9a-f]+)", text, re.M).group(1), 16)
    return names, rvas, image_base


def symbol_rvas(dll, nm, image_base):
    out = subprocess.run([nm, dll], check=True, capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "Tt":
            # The i686 symbols carry a leading underscore.
            found[parts[2][1:]] = int(parts[0], 16) - image_base
    return found


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    def_path, dll, objdump, nm = argv[1:]
    with open(def_path) as f:
        want = def_exports.parse(f.read(), def_path)
    names, rvas, image_base = dll_exports(dll, objdump)
    symbols = symbol_rvas(dll, nm, image_base)
    problems = []
    want_names = {e["name"]: e["ordinal"] for e in want if e["name"]}
    if names != want_names:
        problems.append(f"names and ordinals: {sorted(names.items(), key=lambda p: p[1])}, "
                        f"want {sorted(want_names.items(), key=lambda p: p[1])}")
    if sorted(rvas) != sorted(e["ordinal"] for e in want):
        problems.append(f"ordinals {sorted(rvas)}, want {sorted(e['ordinal'] for e in want)}")
    for e in want:
        internal = next((s for s in symbols if re.sub(r"@\d+$", "", s) == e["internal"]), None)
        if internal is None or rvas.get(e["ordinal"]) != symbols[internal]:
            problems.append(f"ordinal {e['ordinal']} does not lead to {e['internal']}")
    for p in problems:
        print(f"check_exports: {os.path.basename(dll)}: {p}", file=sys.stderr)
    if not problems:
        print(f"{os.path.basename(dll)}: {len(want)} exports as {os.path.basename(def_path)} gives them")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
