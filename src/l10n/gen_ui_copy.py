#!/usr/bin/env python3
"""Turns the text table (ui_copy.tsv) into constant C++ data.

The table is one row per key and one column per language (nl, en, de, fr, es).
Inside a cell, \\n stands for a line break and \\\\ for a backslash; an empty
cell means the language has no text of its own for that key.
The output holds the keys sorted by their UTF-8 bytes, so a lookup is a binary search.
"""
import sys

LANGS = ['nl', 'en', 'de', 'fr', 'es']


def unescape(cell):
    out, i = [], 0
    while i < len(cell):
        c = cell[i]
        if c == '\\' and i + 1 < len(cell):
            nxt = cell[i + 1]
            if nxt == 'n':
                out.append('\n')
            elif nxt == '\\':
                out.append('\\')
            else:
                sys.exit(f'unknown escape \\{nxt} in {cell!r}')
            i += 2
            continue
        out.append(c)
        i += 1
    return ''.join(out)


def cxx_literal(text):
    data = text.encode('utf-8')
    parts = []
    for b in data:
        if b == 0x22:
            parts.append('\\"')
        elif b == 0x5c:
            parts.append('\\\\')
        elif 0x20 <= b < 0x7f and b != 0x3f:  # keep '?' out of trigraph reach
            parts.append(chr(b))
        else:
            parts.append('\\%03o' % b)
    return '"' + ''.join(parts) + '"'


def main():
    src, dst = sys.argv[1], sys.argv[2]
    rows = open(src, encoding='utf-8').read().split('\n')
    header = rows[0].split('\t')
    if header != ['key'] + LANGS:
        sys.exit(f'{src}: header must be key, ' + ', '.join(LANGS))
    table = {}
    for number, line in enumerate(rows[1:], start=2):
        if not line:
            continue
        cells = line.split('\t')
        if len(cells) != len(LANGS) + 1:
            sys.exit(f'{src}:{number}: {len(cells)} cells, expected {len(LANGS) + 1}')
        key = cells[0]
        if key in table:
            sys.exit(f'{src}:{number}: duplicate key {key}')
        table[key] = [unescape(c) if c else None for c in cells[1:]]
    keys = sorted(table, key=lambda k: k.encode('utf-8'))
    with open(dst, 'w', encoding='utf-8') as out:
        out.write('// Generated from ui_copy.tsv by gen_ui_copy.py. Do not edit.\n')
        out.write('#include "l10n/ui_copy_data.h"\n\n')
        out.write('namespace uicopy_data {\n\n')
        out.write(f'const std::size_t keyCount = {len(keys)};\n\n')
        out.write('const std::string_view keys[] = {\n')
        for k in keys:
            out.write(f'    {cxx_literal(k)},\n')
        out.write('};\n\n')
        for li, lang in enumerate(LANGS):
            out.write(f'static const std::string_view {lang}Texts[] = {{\n')
            for k in keys:
                text = table[k][li]
                out.write('    {},\n' if text is None else f'    std::string_view({cxx_literal(text)}, {len(text.encode("utf-8"))}),\n')
            out.write('};\n\n')
        out.write('const std::string_view *const texts[] = {' + ', '.join(f'{l}Texts' for l in LANGS) + '};\n\n')
        out.write('} // namespace uicopy_data\n')


if __name__ == '__main__':
    main()
