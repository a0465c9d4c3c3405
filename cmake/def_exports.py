#!/usr/bin/env python3
"""Reads a module-definition (.def) file and writes the library's export
table for the platform's loader (deskexport.h) and a linker version script
that leaves only the tables visible.

    def_exports.py LIBRARY.def OUT.cpp OUT.map

The .def file is the one the Windows link uses: LIBRARY, then EXPORTS lines
of the form  name[=internal] [@ordinal [NONAME]] [PRIVATE] [DATA]. The
internal name is the compiler's symbol; a trailing "@n" (the argument size
of a stdcall function on Windows) is dropped, as the host's symbols have
none. Ordinals the .def leaves out are given in order after the highest."""
import os
import re
import sys


class DefError(Exception):
    pass


ENTRY = re.compile(r"^(?P<name>[^\s=;]+)"
                   r"(?:\s*=\s*(?P<internal>[^\s=;]+))?"
                   r"(?:\s+@\s*(?P<ordinal>\d+)(?:\s+(?P<noname>NONAME))?)?"
                   r"(?P<flags>(?:\s+(?:PRIVATE|DATA))*)\s*$")


def parse(text, where):
    exports = []
    section = None
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split(";", 1)[0].strip()
        if not line:
            continue
        at = f"{where}:{number}"
        keyword = line.split()[0].upper()
        if keyword in ("LIBRARY", "NAME"):
            section = None
            continue
        if keyword == "EXPORTS":
            section = "EXPORTS"
            line = line[len("EXPORTS"):].strip()
            if not line:
                continue
        if section != "EXPORTS":
            raise DefError(f"{at}: '{line}' is not understood here (expected LIBRARY or EXPORTS)")
        m = ENTRY.match(line)
        if not m:
            raise DefError(f"{at}: malformed export '{line}'")
        name = m.group("name")
        internal = m.group("internal") or name
        internal = re.sub(r"@\d+$", "", internal)
        ordinal = int(m.group("ordinal")) if m.group("ordinal") else None
        if ordinal is not None and not 1 <= ordinal <= 0xFFFF:
            raise DefError(f"{at}: ordinal {ordinal} is outside 1..65535")
        exports.append({"name": None if m.group("noname") else name, "internal": internal,
                        "ordinal": ordinal, "at": at})
    if not exports:
        raise DefError(f"{where}: no EXPORTS")
    used = set()
    for e in exports:
        if e["ordinal"] is None:
            continue
        if e["ordinal"] in used:
            raise DefError(f"{e['at']}: ordinal {e['ordinal']} is given twice")
        used.add(e["ordinal"])
    names = [e["name"] for e in exports if e["name"]]
    if len(names) != len(set(names)):
        raise DefError(f"{where}: an export name is given twice")
    following = max(used, default=0)
    for e in exports:
        if e["ordinal"] is None:
            following += 1
            e["ordinal"] = following
    return exports


def c_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def generate(exports, def_name):
    out = [f"// Generated from {def_name}: the library's export table. Do not edit.",
           "#include <deskexport.h>", "", 'extern "C" {']
    for i, e in enumerate(exports):
        out.append(f"void desk_export_{i}() __asm__({c_string(e['internal'])});")
    # The entry point when the library has one; never exported by itself.
    out.append('int __attribute__((stdcall)) desk_export_entry_point(void*, unsigned long, void*) '
               '__asm__("DllMain") __attribute__((weak, visibility("hidden")));')
    out.append("}")
    out.append("")
    out.append("static const desk_export_entry kEntries[] = {")
    for i, e in sorted(enumerate(exports), key=lambda p: p[1]["ordinal"]):
        name = c_string(e["name"]) if e["name"] else "nullptr"
        out.append(f"    {{{name}, reinterpret_cast<const void*>(&desk_export_{i}), {e['ordinal']}, 0}},")
    out.append("};")
    out.append("")
    out.append('extern "C" __attribute__((visibility("default"))) const desk_export_directory_v1 '
               "desk_export_directory = {")
    out.append(f"    0x50584544, 1, {len(exports)}, kEntries,")
    out.append("    reinterpret_cast<const void*>(&desk_export_entry_point)};")
    return "\n".join(out) + "\n"


VERSION_SCRIPT = "{\n  global: desk_export_directory; desk_resource_directory;\n  local: *;\n};\n"


def write_whole(path, text):
    tmp = f"{path}.tmp{os.getpid()}"
    with open(tmp, "w") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    if len(argv) != 4:
        print("usage: def_exports.py LIBRARY.def OUT.cpp OUT.map", file=sys.stderr)
        return 2
    try:
        with open(argv[1]) as f:
            exports = parse(f.read(), argv[1])
    except (OSError, DefError) as e:
        print(f"def_exports: {e}", file=sys.stderr)
        return 1
    write_whole(argv[2], generate(exports, os.path.basename(argv[1])))
    write_whole(argv[3], VERSION_SCRIPT)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
