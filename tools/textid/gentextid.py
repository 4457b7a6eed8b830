#!/usr/bin/env python3
"""Writes lang/textid.h: enum class TextId, one enumerator per text of the English language file.

Usage: gentextid.py English.lng OUTPUT_HEADER

In the language file the line "#@ Name" before an entry "<id>=<text>" names that entry. Every entry
must be named, each name once, and each id once; otherwise the build stops with the line at fault.
"""
import re
import sys


def fail(path, number, message):
    sys.stderr.write(f'{path}:{number}: {message}\n')
    sys.exit(1)


def read_entries(path):
    entries = []
    pending = None
    names, ids = set(), set()
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\r\n')
            if line.startswith('#@ '):
                pending = (line[3:].strip(), number)
                if not re.fullmatch(r'[A-Z][A-Za-z0-9]*', pending[0]):
                    fail(path, number, f'"{pending[0]}" is not a name of the form UpperCamelCase')
                continue
            match = re.match(r'^(-?\d+)=(.*)$', line)
            if not match:
                continue
            if pending is None:
                fail(path, number, f'entry {match.group(1)} has no "#@ Name" line before it')
            name, _ = pending
            pending = None
            value = int(match.group(1))
            if name in names:
                fail(path, number, f'the name {name} is used twice')
            if value in ids:
                fail(path, number, f'the id {value} is used twice')
            if not -32768 <= value <= 32767:
                fail(path, number, f'the id {value} does not fit in 16 bits')
            names.add(name)
            ids.add(value)
            entries.append((value, name, match.group(2)))
    return entries


def main():
    source, output = sys.argv[1], sys.argv[2]
    lines = [
        '// Generated from data/lang/English.lng by tools/textid/gentextid.py; do not edit.',
        '#pragma once',
        '',
        '#include <QtGlobal>',
        '',
        '// The texts of the language files by name; the value is the id in the files.',
        'enum class TextId : qint16',
        '{',
    ]
    for value, name, text in read_entries(source):
        shown = text.replace('\\', '\\\\').replace('*/', '* /')
        if len(shown) > 80:
            shown = shown[:77] + '...'
        lines.append(f'    {name} = {value}, // {shown}'.rstrip())
    lines += [
        '};',
        '',
        '// The id `offset` places after `first`, for texts that follow each other in the file',
        '// (week days, view modes, priorities).',
        'constexpr TextId textIdAt(TextId first, int offset)',
        '{',
        '    return static_cast<TextId>(static_cast<int>(first) + offset);',
        '}',
        '',
    ]
    text = '\n'.join(lines)
    try:
        with open(output, encoding='utf-8') as f:
            if f.read() == text:
                return  # unchanged: keep the time stamp, nothing recompiles
    except OSError:
        pass
    with open(output, 'w', encoding='utf-8') as f:
        f.write(text)


if __name__ == '__main__':
    main()
