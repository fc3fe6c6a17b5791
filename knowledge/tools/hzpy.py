#!/usr/bin/env python3
"""Pinyin initials exactly as the program computes them (GetHZPYStr).

A character of GB2312 level 1 (both bytes A1..FE, code inside the range table)
takes the initial of its code range; any other character is looked up in the
second table, which is read from the program's own generated source
data/text/pinyin_table2.inc so both sides always agree. A character neither
table knows becomes the default text; characters up to code 128 stay as they are.

Usage: hzpy.py TEXT...   (prints the initials of each argument)
"""
import os
import re
import sys

_RANGES = [
    ('A', 0xB0A1, 0xB0C4), ('B', 0xB0C5, 0xB2C0), ('C', 0xB2C1, 0xB4ED),
    ('D', 0xB4EE, 0xB6E9), ('E', 0xB6EA, 0xB7A1), ('F', 0xB7A2, 0xB8C0),
    ('G', 0xB8C1, 0xB9FD), ('H', 0xB9FE, 0xBBF6), ('J', 0xBBF7, 0xBFA5),
    ('K', 0xBFA6, 0xC0AB), ('L', 0xC0AC, 0xC2E7), ('M', 0xC2E8, 0xC4C2),
    ('N', 0xC4C3, 0xC5B5), ('O', 0xC5B6, 0xC5BD), ('P', 0xC5BE, 0xC6D9),
    ('Q', 0xC6DA, 0xC8BA), ('R', 0xC8BB, 0xC8F5), ('S', 0xC8F6, 0xCBF9),
    ('T', 0xCBFA, 0xCDD9), ('W', 0xCDDA, 0xCEF3), ('X', 0xCEF4, 0xD1B8),
    ('Y', 0xD1B9, 0xD4D0), ('Z', 0xD4D1, 0xD7F9),
]

_REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
TABLE2 = os.path.join(_REPO, 'data', 'text', 'pinyin_table2.inc')

_second = None


def _load_second():
    """Rows of the second table in file order: [(letter, set_of_chars)]."""
    global _second
    if _second is not None:
        return _second
    rows = []
    with open(TABLE2, encoding='utf-8') as f:
        text = f.read()
    for m in re.finditer(r"\{'([A-Z])',[^\n]*\n(.*?)\n\}", text, re.S):
        chars = ''.join(re.findall(r'u"([^"]*)"', m.group(2)))
        rows.append((m.group(1), chars))
    if len(rows) != 23:
        raise RuntimeError('unexpected second pinyin table in %s' % TABLE2)
    _second = rows
    return rows


def _range_letter(ch):
    try:
        b = ch.encode('gbk')
    except UnicodeEncodeError:
        return None
    if len(b) != 2 or not (0xA1 <= b[1] <= 0xFE):
        return None
    n = b[0] * 256 + b[1]
    for letter, lo, hi in _RANGES:
        if lo <= n <= hi:
            return letter
    return None


def hzpy(ch, default=''):
    """Initial of one character (above code 128), or default."""
    letter = _range_letter(ch)
    if letter:
        return letter
    for letter, chars in _load_second():
        if ch in chars:
            return letter
    return default


def hzpy_str(text, default=''):
    return ''.join(ch if ord(ch) <= 128 else hzpy(ch, default) for ch in text)


# The forbidden characters of user-entered names (ChkChr), apostrophe included.
FORBIDDEN = ('\u0060\u007e\u0040\u0023\u0024\u0025\u005e\u0026\u005f\u002b\u003d'
             '\u003b\u0022\u201c\u201d\u002c\u002e\u3001\u003f\uff1f\u3002\u007c'
             '\u300a\u300b\u3010\u3011\uff5b\uff5d\u005b\u005d\u007b\u007d\u003c'
             '\u003e\u0027')


def has_forbidden(text):
    return any(c in FORBIDDEN for c in text) or '\t' in text


def unknown_chars(text):
    """Characters above code 128 that neither table knows."""
    return [c for c in text if ord(c) > 128 and not hzpy(c, '')]


if __name__ == '__main__':
    for arg in sys.argv[1:]:
        print(hzpy_str(arg))
