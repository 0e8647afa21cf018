#!/usr/bin/env python3
"""Keeps the rows of every Qt Test data function (`..._data()`) on one line each.

clang-format breaks long `QTest::newRow(...) << ...` statements (and always breaks between two string literals
in a `<<` chain), which turns a table of cases into a column of fragments. This script joins each row back onto
one line and fences the rows of each data function with `// clang-format off` / `// clang-format on`, so a later
clang-format run leaves them alone. Run it over the test folder before or after clang-format; it is idempotent.
"""
import re
import sys
from pathlib import Path

ROW = re.compile(r'^(\s*)QTest::(newRow|addRow)\(')


def join_rows(lines):
    out = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if ROW.match(line) and not line.rstrip().endswith(';'):
            parts = [line.rstrip()]
            i += 1
            while i < len(lines):
                parts.append(lines[i].strip())
                i += 1
                if parts[-1].endswith(';'):
                    break
            out.append(' '.join(parts) + '\n')
            continue
        out.append(line)
        i += 1
    return out


def fence(lines):
    out = []
    i = 0
    while i < len(lines):
        m = ROW.match(lines[i])
        if not m:
            out.append(lines[i])
            i += 1
            continue
        # A block of rows (with blank lines or comments between them) gets one fence.
        j = i
        last = i
        while j < len(lines):
            s = lines[j].strip()
            if ROW.match(lines[j]):
                last = j
            elif s and not s.startswith('//'):
                break
            j += 1
        prev = out[-1].strip() if out else ''
        indent = m.group(1)
        if prev != '// clang-format off':
            out.append(f'{indent}// clang-format off\n')
        out.extend(lines[i:last + 1])
        nxt = lines[last + 1].strip() if last + 1 < len(lines) else ''
        if nxt != '// clang-format on':
            out.append(f'{indent}// clang-format on\n')
        i = last + 1
    return out


def main(paths):
    for root in paths:
        for path in sorted(Path(root).rglob('*.cpp')):
            text = path.read_text()
            lines = text.splitlines(keepends=True)
            new = ''.join(fence(join_rows(lines)))
            if new != text:
                path.write_text(new)


if __name__ == '__main__':
    main(sys.argv[1:] or ['tests'])
