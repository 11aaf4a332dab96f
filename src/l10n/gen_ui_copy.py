#!/usr/bin/env python3
"""Turns the text table (ui_copy.tsv) into constant C++ data.

The table is one row per key and one column per language (nl, en, de, fr, es).
Inside a cell, \\n stands for a line break and \\\\ for a backslash; an empty
cell means the language has no text of its own for that key.
The output holds the keys sorted by their UTF-8 bytes, an open-addressing hash
table over them (a hash of the key's length and outer bytes, linear probing), and every text as
UTF-16 literal data, so a lookup hashes the key once and hands out the text
without converting or copying it. Texts with {name} placeholders are also split
here, once, into literal runs and placeholders, so a lookup with parameters
copies the pieces into its result in one pass instead of searching the text.
"""
import re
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


def cxx_u16_literal(text):
    parts = []
    for ch in text:
        c = ord(ch)
        if ch == '"':
            parts.append('\\"')
        elif ch == '\\':
            parts.append('\\\\')
        elif 0x20 <= c < 0x7f and ch != '?':
            parts.append(ch)
        elif c <= 0xffff:
            # Universal names are not allowed below U+00A0: octal there.
            parts.append('\\u%04x' % c if c >= 0xa0 else '\\%03o' % c)
        else:
            parts.append('\\U%08x' % c)
    return 'u"' + ''.join(parts) + '"'


def utf16_length(text):
    return len(text.encode('utf-16-le')) // 2


# Must match keyHash in ui_copy.cpp: the length and the first and last eight
# bytes (little-endian, zero-padded), mixed by multiplication.
def key_hash(data):
    mask = (1 << 64) - 1
    n = len(data)
    a = int.from_bytes(data[:8], 'little')
    b = int.from_bytes(data[n - 8:], 'little') if n >= 8 else 0
    h = ((a ^ (n * 0x9E3779B97F4A7C15)) * 0xBF58476D1CE4E5B9) & mask
    h = ((h ^ b) * 0x94D049BB133111EB) & mask
    return h ^ (h >> 31)


PLACEHOLDER = re.compile(r'\{[A-Za-z0-9_]+\}')
# Must match kIrregular in ui_copy.cpp: a brace outside a placeholder, which
# only the text-searching fill handles as a lookup has always done.
IRREGULAR = 0xff


def utf16_offsets(text):
    """UTF-16 offset of every code point index, and one past the end."""
    offsets, at = [], 0
    for ch in text:
        offsets.append(at)
        at += 2 if ord(ch) > 0xffff else 1
    offsets.append(at)
    return offsets


def split_pieces(text):
    """(begin, length, placeholder) in UTF-16 units; a placeholder piece spans
    its braces. None for a text with a stray brace."""
    if '{' in PLACEHOLDER.sub('', text) or '}' in PLACEHOLDER.sub('', text):
        return None
    at = utf16_offsets(text)
    pieces, last = [], 0
    for match in PLACEHOLDER.finditer(text):
        if match.start() > last:
            pieces.append((at[last], at[match.start()] - at[last], 0))
        pieces.append((at[match.start()], at[match.end()] - at[match.start()], 1))
        last = match.end()
    if pieces and last < len(text):
        pieces.append((at[last], at[len(text)] - at[last], 0))
    return pieces


def hash_slots(keys):
    size = 1
    while size < 4 * len(keys):  # at most a quarter full: nearly every key is found at once
        size *= 2
    slots = [0] * size
    for index, key in enumerate(keys):
        at = key_hash(key.encode('utf-8')) & (size - 1)
        while slots[at]:
            at = (at + 1) & (size - 1)
        slots[at] = index + 1
    return slots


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
        slots = hash_slots(keys)
        out.write(f'const std::size_t slotCount = {len(slots)};\n\n')
        out.write('const std::uint16_t keySlots[] = {\n')
        for i in range(0, len(slots), 16):
            out.write('    ' + ', '.join(str(v) for v in slots[i:i + 16]) + ',\n')
        out.write('};\n\n')
        for li, lang in enumerate(LANGS):
            out.write(f'static const std::u16string_view {lang}Texts[] = {{\n')
            for k in keys:
                text = table[k][li]
                out.write('    {},\n' if text is None else f'    std::u16string_view({cxx_u16_literal(text)}, {utf16_length(text)}),\n')
            out.write('};\n\n')
        out.write('const std::u16string_view *const texts[] = {' + ', '.join(f'{l}Texts' for l in LANGS) + '};\n\n')
        pieces, runs = [], []
        for li in range(len(LANGS)):
            lang_runs = []
            for k in keys:
                text = table[k][li]
                split = split_pieces(text) if text is not None else []
                if split is None:
                    lang_runs.append((0, IRREGULAR))
                    continue
                if len(split) >= IRREGULAR:
                    sys.exit(f'{k}: too many placeholders')
                lang_runs.append((len(pieces) if split else 0, len(split)))
                pieces.extend(split)
            runs.append(lang_runs)
        if len(pieces) > 0xffff:
            sys.exit('too many pieces for 16-bit indices')
        out.write('const TextPiece pieces[] = {\n')
        for begin, length, placeholder in pieces:
            out.write(f'    {{{begin}, {length}, {"true" if placeholder else "false"}}},\n')
        out.write('    {0, 0, false},\n};\n\n')
        for li, lang in enumerate(LANGS):
            out.write(f'static const PieceRun {lang}Runs[] = {{\n')
            for first, count in runs[li]:
                out.write(f'    {{{first}, {count}}},\n')
            out.write('};\n\n')
        out.write('const PieceRun *const pieceRuns[] = {' + ', '.join(f'{l}Runs' for l in LANGS) + '};\n\n')
        out.write('} // namespace uicopy_data\n')


if __name__ == '__main__':
    main()
