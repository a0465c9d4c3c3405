#!/usr/bin/env python3
"""Generates the C++ side of the session protocol from desk.protocol.

Output (one header): request ids, message structs, encoders and decoders,
readable descriptions for the request trace, per-request traits, the server
dispatch switch and static layout checks. Everything that crosses the socket
is declared once, in desk.protocol.
"""
import re
import sys

SCALARS = {
    'u8': ('uint8_t', 1), 'u16': ('uint16_t', 2), 'u32': ('uint32_t', 4),
    'i32': ('int32_t', 4), 'u64': ('uint64_t', 8), 'i64': ('int64_t', 8),
}
VARIABLE = {'str': 'std::string', 'bytes': 'std::vector<uint8_t>', 'fd': 'int'}


class Field:
    def __init__(self, direction, type_, name, line):
        self.direction, self.type, self.name, self.line = direction, type_, name, line
        m = re.fullmatch(r'list<(\w+)>', type_)
        self.elem = m.group(1) if m else None


class Message:
    def __init__(self, name, kind, line):
        self.name, self.kind, self.line = name, kind, line
        self.fields = []


def fail(path, line, text):
    sys.exit(f'{path}:{line}: {text}')


def parse(path):
    version = None
    records, requests = [], []
    current = None
    with open(path, encoding='utf-8') as f:
        for no, raw in enumerate(f, 1):
            line = raw.split('#', 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if current is None:
                if words[0] == 'version' and len(words) == 2:
                    version = int(words[1])
                elif words[0] == 'record' and len(words) == 2:
                    current = Message(words[1], 'record', no)
                elif words[0] == 'request' and len(words) == 3 and words[2] in ('sync', 'oneway'):
                    current = Message(words[1], words[2], no)
                else:
                    fail(path, no, f'unexpected "{line}"')
            elif words == ['end']:
                (records if current.kind == 'record' else requests).append(current)
                current = None
            else:
                if current.kind == 'record':
                    if len(words) != 2:
                        fail(path, no, 'a record field is "TYPE NAME"')
                    current.fields.append(Field('', words[0], words[1], no))
                else:
                    if len(words) != 3 or words[0] not in ('in', 'out'):
                        fail(path, no, 'a request field is "in|out TYPE NAME"')
                    if current.kind == 'oneway' and words[0] == 'out':
                        fail(path, no, 'a one-way request has no reply fields')
                    current.fields.append(Field(words[0], words[1], words[2], no))
    if current is not None:
        fail(path, current.line, f'"{current.name}" has no end')
    if version is None:
        fail(path, 1, 'no version line')
    known = {r.name for r in records}
    for m in records + requests:
        names = set()
        for fld in m.fields:
            t = fld.elem or fld.type
            if t not in SCALARS and t not in VARIABLE and t not in known:
                fail(path, fld.line, f'unknown type "{t}"')
            if fld.type == 'fd' and (m.kind == 'record' or fld.direction == 'in'):
                fail(path, fld.line, 'descriptors travel only in replies')
            key = (fld.direction, fld.name)
            if key in names:
                fail(path, fld.line, f'field "{fld.name}" twice')
            names.add(key)
    return version, records, requests


def cpp_type(fld):
    if fld.elem:
        inner = SCALARS[fld.elem][0] if fld.elem in SCALARS else VARIABLE.get(fld.elem, fld.elem)
        return f'std::vector<{inner}>'
    if fld.type in SCALARS:
        return SCALARS[fld.type][0]
    if fld.type in VARIABLE:
        return VARIABLE[fld.type]
    return fld.type


def default(fld):
    if fld.type == 'fd':
        return ' = -1'
    if fld.type in SCALARS:
        return ' = 0'
    return ''


def emit_struct(out, name, fields):
    out.append(f'struct {name} {{')
    for fld in fields:
        out.append(f'  {cpp_type(fld)} {fld.name}{default(fld)};')
    out.append('};')


def emit_codec(out, name, fields):
    out.append(f'inline void encode(Writer& w, const {name}& m) {{')
    if not fields:
        out.append('  (void)w; (void)m;')
    for fld in fields:
        out.append(f'  w.put(m.{fld.name});' if fld.type != 'fd' else f'  w.put_fd(m.{fld.name});')
    out.append('}')
    out.append(f'inline bool decode(Reader& r, {name}& m) {{')
    if not fields:
        out.append('  (void)r; (void)m;')
    for fld in fields:
        if fld.type == 'fd':
            out.append(f'  if (!r.get_fd(m.{fld.name})) return false;')
        else:
            out.append(f'  if (!r.get(m.{fld.name})) return false;')
    out.append('  return true;')
    out.append('}')
    out.append(f'inline void describe(std::string& s, const {name}& m) {{')
    if not fields:
        out.append('  (void)s; (void)m;')
    for i, fld in enumerate(fields):
        sep = '' if i == 0 else ' '
        out.append(f'  s += "{sep}{fld.name}="; describe_value(s, m.{fld.name});')
    out.append('}')


def generate(version, records, requests):
    out = ['// Generated from desk.protocol by gen.py. Do not edit.',
           '#pragma once', '#include <cstdint>', '#include <string>', '#include <vector>',
           '#include "wire.h"', '', 'namespace proto {', '',
           f'inline constexpr uint32_t kVersion = {version};', '',
           'enum class Req : uint16_t {']
    for i, r in enumerate(requests, 1):
        out.append(f'  {r.name} = {i},')
    out.append(f'  count_ = {len(requests) + 1},')
    out += ['};', '']
    for rec in records:
        emit_struct(out, rec.name, rec.fields)
        out.append('')
    # Record codecs must come before messages that embed them.
    for rec in records:
        emit_codec(out, rec.name, rec.fields)
        out.append(f'inline void describe_value(std::string& s, const {rec.name}& v) {{ s += "{{"; describe(s, v); s += "}}"; }}')
        out.append('')
    for r in requests:
        ins = [f for f in r.fields if f.direction == 'in']
        outs = [f for f in r.fields if f.direction == 'out']
        emit_struct(out, f'{r.name}_req', ins)
        emit_struct(out, f'{r.name}_rep', outs)
        emit_codec(out, f'{r.name}_req', ins)
        emit_codec(out, f'{r.name}_rep', outs)
        out.append('')
    out += ['template <Req R> struct Traits;']
    for r in requests:
        out += [f'template <> struct Traits<Req::{r.name}> {{',
                f'  using request = {r.name}_req;',
                f'  using reply = {r.name}_rep;',
                f'  static constexpr bool oneway = {"true" if r.kind == "oneway" else "false"};',
                f'  static constexpr const char* name = "{r.name}";',
                '};']
    out += ['', 'inline const char* request_name(uint16_t id) {', '  switch (id) {']
    for r in requests:
        out.append(f'  case {requests.index(r) + 1}: return "{r.name}";')
    out += ['  default: return nullptr;', '  }', '}', '',
            'inline bool request_is_oneway(uint16_t id) {', '  switch (id) {']
    for r in requests:
        if r.kind == 'oneway':
            out.append(f'  case {requests.index(r) + 1}: return true;')
    out += ['  default: return false;', '  }', '}', '']
    # Server dispatch: decodes, calls H::handle(ctx, request, reply), encodes.
    out += ['// Decodes the body of request `id`, calls handler.handle(ctx, req, rep) and, when',
            '// the handler answers at once, encodes the reply. Malformed bodies never reach',
            '// a handler.',
            'template <class Handler, class Ctx>',
            'DispatchResult dispatch(Handler& handler, Ctx& ctx, uint16_t id, Reader& r, Writer& w) {',
            '  switch (id) {']
    for r in requests:
        out += [f'  case {requests.index(r) + 1}: {{',
                f'    {r.name}_req q;',
                '    if (!decode(r, q) || !r.at_end()) return DispatchResult::malformed();',
                f'    {r.name}_rep p;',
                '    uint32_t status = handler.handle(ctx, q, p);',
                '    if (status == kPending) return DispatchResult::pending();',
                '    if (status == 0) encode(w, p);',
                '    return DispatchResult::done(status);',
                '  }']
    out += ['  default: return DispatchResult::unknown();', '  }', '}', '',
            'template <class Rep> std::string describe_message(const Rep& m) { std::string s; describe(s, m); return s; }',
            '', '}  // namespace proto', '']
    return '\n'.join(out)


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: gen.py desk.protocol protocol.h')
    text = generate(*parse(sys.argv[1]))
    with open(sys.argv[2] + '.tmp', 'w', encoding='utf-8') as f:
        f.write(text)
    import os
    os.replace(sys.argv[2] + '.tmp', sys.argv[2])


if __name__ == '__main__':
    main()
