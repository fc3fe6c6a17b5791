#!/usr/bin/env python3
"""Pinyin initials of knowledge names as people read them (人参 RS, 白术 BZ, 萆薢 BX).

A name is read word by word: the longest word of word_readings.tsv that starts at a
position gives the initials of its characters (恶寒 WH, 重楼 CL, 射干 YG); any other
character takes its initial from char_initials.tsv, which holds the usual reading of
every character the knowledge uses, taken from Unihan's kMandarin field and, where the
medical reading differs, from the overrides below. Characters up to code 128 stay as
they are; other characters without a letter (brackets) are dropped.

The program's own code-page initials (GetHZPYStr, hzpy.py) are not used for the
stored names: they give 人参 RC and drop GBK-only characters.

Usage:
  readings.py TEXT...      print the initials of each text
  readings.py --refresh    add the characters of the knowledge sources that
                           char_initials.tsv lacks, read from Debian's unicode-data
                           (/usr/share/unicode/Unihan_Readings.txt.bz2)
"""
import bz2
import os
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
KNOW = os.path.dirname(HERE)
CHAR_FILE = os.path.join(HERE, 'char_initials.tsv')
WORD_FILE = os.path.join(HERE, 'word_readings.tsv')
UNIHAN = '/usr/share/unicode/Unihan_Readings.txt.bz2'

# Characters whose reading in medical names differs from Unihan's kMandarin (its
# first, most common reading); each is one of the character's Unihan readings,
# except 髎 (liáo), whose medical reading Unihan does not list.
OVERRIDES = {
    '参': ('S', 'shēn: 人参 丹参 党参 苦参 玄参 沙参'),
    '术': ('Z', 'zhú: 白术 苍术 莪术'),
    '调': ('T', 'tiáo: 调胃承气汤 调经 月经不调'),
    '长': ('C', 'cháng: 长强 小便清长 脉长 徐长卿'),
    '辗': ('Z', 'zhǎn: 辗转反侧 辗转难眠'),
    '卒': ('C', 'cù: 脑卒中'),
    '嘿': ('M', 'mò: 嘿嘿不欲饮食（《伤寒论》）'),
    '咳': ('K', 'ké: 咳嗽'),
    '咯': ('K', 'kǎ: 咯血 咯痰'),
    '蛤': ('G', 'gé: 蛤蚧 海蛤壳'),
    '壳': ('Q', 'qiào: 枳壳 海蛤壳'),
    '秘': ('B', 'bì: 便秘'),
    '芎': ('X', 'xiōng: 川芎'),
    '椎': ('Z', 'zhuī: 大椎 颈椎 腰椎'),
    '龈': ('Y', 'yín: 牙龈'),
    '粘': ('N', 'nián: 汗出粘腻'),
    '俞': ('S', 'shù: 肺俞 心俞 背俞穴'),
    '蛸': ('X', 'xiāo: 桑螵蛸'),
    '豉': ('C', 'chǐ: 淡豆豉'),
    '攒': ('C', 'cuán: 攒竹'),
    '膻': ('D', 'dàn: 膻中'),
    '膀': ('P', 'páng: 膀胱'),
    '郄': ('X', 'xì: 郄门 郄穴'),
    '髎': ('L', 'liáo: 次髎 肩髎 颧髎 (not in Unihan)'),
}

_chars = None
_words = None


def _read_tsv(path):
    rows = []
    if not os.path.exists(path):
        return rows
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if line and not line.startswith('#'):
                rows.append(line.split('\t'))
    return rows


def chars():
    global _chars
    if _chars is None:
        _chars = {r[0]: r[1] for r in _read_tsv(CHAR_FILE)}
    return _chars


def words():
    global _words
    if _words is None:
        _words = {r[0]: r[1] for r in _read_tsv(WORD_FILE)}
    return _words


def other_initials(name):
    """The second readings of a name that is itself a word of word_readings.tsv with a
    third column (恶风 WF, also typed EF): each becomes a second alias of the name."""
    rows = [r for r in _read_tsv(WORD_FILE) if r[0] == name and len(r) > 2]
    return [x for r in rows for x in r[2].split()]


def is_han(ch):
    return '\u3400' <= ch <= '\u9fff' or '\U00020000' <= ch <= '\U0003ffff'


def missing(text):
    return [c for c in text if is_han(c) and c not in chars()]


def initials(text):
    """Initials of a name; raises KeyError for a character without a reading."""
    out = []
    w = words()
    longest = max((len(k) for k in w), default=0)
    i = 0
    while i < len(text):
        hit = None
        for n in range(min(longest, len(text) - i), 1, -1):
            if text[i:i + n] in w:
                hit = text[i:i + n]
                break
        if hit:
            out.append(w[hit])
            i += len(hit)
            continue
        c = text[i]
        if ord(c) <= 128:
            out.append(c)
        elif is_han(c):
            out.append(chars()[c])
        i += 1
    return ''.join(out)


def _initial(reading):
    return unicodedata.normalize('NFD', reading)[0].upper()


def unihan_mandarin():
    table = {}
    with bz2.open(UNIHAN, 'rt', encoding='utf-8') as f:
        for line in f:
            if '\tkMandarin\t' in line:
                cp, _, val = line.rstrip('\n').split('\t')
                table[chr(int(cp[2:], 16))] = val.split()[0]
    return table


def refresh():
    used = set()
    for root, _, files in os.walk(KNOW):
        for fn in files:
            if fn.endswith(('.txt', '.tsv')) and 'validation' not in root:
                with open(os.path.join(root, fn), encoding='utf-8') as f:
                    used |= {c for c in f.read() if is_han(c)}
    table = dict(chars())
    mandarin = unihan_mandarin()
    added = 0
    for c in sorted(used):
        if c in OVERRIDES:
            letter = OVERRIDES[c][0]
        elif c in mandarin:
            letter = _initial(mandarin[c])
        else:
            print('no reading for %s (U+%04X)' % (c, ord(c)), file=sys.stderr)
            continue
        if table.get(c) != letter:
            table[c] = letter
            added += 1
    with open(CHAR_FILE, 'w', encoding='utf-8', newline='\n') as f:
        f.write('# char\tinitial (generated by readings.py --refresh from Unihan kMandarin '
                'and the overrides in readings.py)\n')
        for c in sorted(table):
            f.write('%s\t%s\n' % (c, table[c]))
    print('char_initials.tsv: %d characters, %d changed' % (len(table), added))


if __name__ == '__main__':
    if sys.argv[1:] == ['--refresh']:
        refresh()
    else:
        for t in sys.argv[1:]:
            print(t, initials(t))
