#!/usr/bin/env python3
"""Generates the fuzz test's view of the session protocol from desk.protocol.

For every record and message it emits fill() (random contents) and put()
(the same encoding as the protocol's encode(), recording where each length
or count prefix lies, so the fuzzer can lie about them). It reads the
protocol with gen.py's own parser, so a new request is fuzzed without
touching the test.
"""
import os
import sys


def main():
    if len(sys.argv) != 4:
        sys.exit('usage: fuzzgen.py gen.py desk.protocol out.h')
    sys.path.insert(0, os.path.dirname(os.path.abspath(sys.argv[1])))
    import gen  # noqa: E402  (the protocol's generator, for its parser)
    _, records, requests = gen.parse(sys.argv[2])

    structs = [(r.name, r.fields) for r in records]
    for r in requests:
        structs.append((f'{r.name}_req', [f for f in r.fields if f.direction == 'in']))
        structs.append((f'{r.name}_rep', [f for f in r.fields if f.direction == 'out']))

    out = ['// Generated from desk.protocol by fuzzgen.py. Do not edit.',
           '#pragma once', '#include "fuzz_support.h"', '', 'namespace fuzz {', '']
    for name, _ in structs:
        out.append(f'void fill(Rand& r, proto::{name}& m);')
        out.append(f'void put(Marked& w, const proto::{name}& m);')
    out.append('')
    for name, fields in structs:
        out.append(f'inline void fill(Rand& r, proto::{name}& m) {{')
        out.append('  (void)r; (void)m;')
        for f in fields:
            if f.type == 'fd':
                out.append(f'  m.{f.name} = -1;')  # descriptors are never random numbers
            else:
                out.append(f'  fill(r, m.{f.name});')
        out.append('}')
        out.append(f'inline void put(Marked& w, const proto::{name}& m) {{')
        out.append('  (void)w; (void)m;')
        for f in fields:
            if f.type == 'fd':
                out.append(f'  w.w.put_fd(m.{f.name});')
            else:
                out.append(f'  put(w, m.{f.name});')
        out.append('}')
    out += ['', '}  // namespace fuzz', '']
    text = '\n'.join(out)
    with open(sys.argv[3] + '.tmp', 'w', encoding='utf-8') as f:
        f.write(text)
    os.replace(sys.argv[3] + '.tmp', sys.argv[3])


if __name__ == '__main__':
    main()
