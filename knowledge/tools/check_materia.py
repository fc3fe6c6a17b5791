#!/usr/bin/env python3
"""Cross-checks the generated materia medica tables (reads the TSVs, not the sources).

- every herb of a formula (alias ids and pre.herbIds) is a herb alias and a class-1
  catalogue item of clinic 1, under the same name;
- every formula alias has its pre row with the same herbs and doses;
- every item of a treatment set is priced in ope_shop and named by a type-4 alias;
- every tree leaf is a set of the local catalogue;
- pinyin equals the program's initials; names hold no delimiter or forbidden character.
Exit status 1 with one line per fault.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hzpy import has_forbidden  # noqa: E402
from readings import initials as _initials  # noqa: E402


def hzpy_str(name, default):
    return _initials(name)

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
faults = []


def unesc(s):
    out, i = [], 0
    while i < len(s):
        if s[i] == '\\' and i + 1 < len(s):
            out.append({'t': '\t', 'n': '\n', '\\': '\\'}.get(s[i + 1], s[i + 1]))
            i += 2
        else:
            out.append(s[i])
            i += 1
    return ''.join(out)


def read(rel):
    with open(os.path.join(ROOT, rel), encoding='utf-8') as f:
        lines = f.read().split('\n')
    cols = lines[0].split('\t')
    rows = []
    for no, line in enumerate(lines[1:], 2):
        if not line or line.startswith('#'):
            continue
        cells = line.split('\t')
        if len(cells) != len(cols):
            faults.append('%s:%d: %d cells for %d columns' % (rel, no, len(cells), len(cols)))
            continue
        rows.append({c: unesc(v) for c, v in zip(cols, cells)})
    return rows


def name_ok(name, where):
    if has_forbidden(name) or '|' in name or ',' in name or '&' in name:
        faults.append('%s: name %s holds a delimiter or forbidden character' % (where, name))


def main():
    aliases = read('parts/aliases.materia.tsv')
    pre = {r['preid']: r for r in read('ai_tcm.pre.tsv')}
    shop = read('tcm.herb_shop.tsv')
    ope_shop = {r['OpeId']: r for r in read('tcm.ope_shop.tsv')}
    ope = read('loc.ope.tsv')
    tree = read('loc.tbltree.tsv')

    herb_std = {}
    for a in aliases:
        name_ok(a['name2'], 'alias %s/%s' % (a['type'], a['id']))
        if a['pinyin'] != hzpy_str(a['name2'], ''):
            faults.append('alias %s: pinyin %s, expected %s'
                          % (a['name2'], a['pinyin'], hzpy_str(a['name2'], '')))
        if a['strLen'] != str(len(a['name2'])):
            faults.append('alias %s: strLen %s' % (a['name2'], a['strLen']))
        if a['type'] == '5' and a['stdTag'] == '1':
            herb_std[a['id']] = a['name2']
    std_count = {}
    for a in aliases:
        if a['stdTag'] == '1':
            key = (a['type'], a['id'])
            std_count[key] = std_count.get(key, 0) + 1
    for key, n in std_count.items():
        if n != 1:
            faults.append('type %s id %s has %d standard names' % (key[0], key[1], n))

    herb_shop = {r['Id']: r for r in shop if r['classid'] == '1' and r['shopId'] == '1'}
    for r in shop:
        name_ok(r['name'], 'herb_shop %s' % r['Id'])
        if r['pinyin'] != hzpy_str(r['name'], ''):
            faults.append('herb_shop %s: pinyin %s' % (r['name'], r['pinyin']))
    for hid, name in herb_std.items():
        if hid not in herb_shop:
            faults.append('herb %s %s is not in the catalogue of clinic 1' % (hid, name))
        elif herb_shop[hid]['name'] != name:
            faults.append('herb %s: catalogue name %s, alias %s' % (hid, herb_shop[hid]['name'], name))

    for a in aliases:
        if a['type'] != '6':
            continue
        items = [x.split(',') for x in a['ids'].split('|')]
        if not items or any(len(x) != 3 for x in items):
            faults.append('formula %s: ids must be id,dose,unit items' % a['name2'])
            continue
        for hid, dose, unit in items:
            if hid not in herb_std or hid not in herb_shop:
                faults.append('formula %s: herb %s unknown' % (a['name2'], hid))
            if float(dose) <= 0 or unit != 'g':
                faults.append('formula %s: herb %s dose %s%s' % (a['name2'], hid, dose, unit))
        p = pre.get(a['id'])
        if not p:
            faults.append('formula %s (%s) has no pre row' % (a['name2'], a['id']))
            continue
        four = [x.split(',') for x in p['herbIds'].split('|')]
        if [[x[0], x[2], x[3]] for x in four] != items:
            faults.append('formula %s: pre herbs differ from the alias' % a['name2'])
        for x in four:
            if herb_std.get(x[0]) != x[1]:
                faults.append('formula %s: pre names herb %s as %s' % (a['name2'], x[0], x[1]))
    for pid in pre:
        if not any(a['type'] == '6' and a['id'] == pid for a in aliases):
            faults.append('pre %s has no formula alias' % pid)

    acu_names = {a['id']: a['name2'] for a in aliases if a['type'] == '4' and a['stdTag'] == '1'}
    for oid, r in ope_shop.items():
        name_ok(r['name'], 'ope_shop %s' % oid)
        if acu_names.get(oid) != r['name']:
            faults.append('ope_shop %s %s: no type-4 alias of that name' % (oid, r['name']))
    sets = {}
    for r in ope:
        name_ok(r['name2'], 'ope %s' % r['Id'])
        if r['Ids']:
            sets[r['name2']] = r
            for item in r['Ids'].split('|'):
                f = item.split(',')
                if len(f) != 2 or f[0] not in ope_shop or ope_shop[f[0]]['name'] != f[1]:
                    faults.append('set %s: item %s is not a priced treatment' % (r['name2'], item))
            if any(c in r['useway'] for c in '|,&'):
                faults.append('set %s: method holds a delimiter' % r['name2'])
    lines = [t for t in tree if t['tblname'] == 'ope']
    if len(lines) != 1:
        faults.append('tbltree: expected one row "ope"')
    else:
        nodes = [(len(x) - len(x.lstrip('\t')), x.strip('\t')) for x in lines[0]['tree'].split('\n')]
        for i, (lvl, text) in enumerate(nodes):
            has_child = i + 1 < len(nodes) and nodes[i + 1][0] > lvl
            if lvl >= 2 and not has_child and text not in sets:
                faults.append('tree leaf %s is not a set' % text)
        leaves = {t for lvl, t in nodes if lvl >= 2}
        for name in sets:
            if name not in leaves:
                faults.append('set %s is not in the tree' % name)

    for f in faults:
        print(f)
    counts = {}
    for a in aliases:
        if a['stdTag'] == '1':
            counts[a['type']] = counts.get(a['type'], 0) + 1
    print('standard names by type: %s; synonyms %d; pre %d; herb_shop %d; ope_shop %d; '
          'ope %d; sets %d' % (dict(sorted(counts.items())),
                               sum(1 for a in aliases if a['stdTag'] != '1'), len(pre),
                               len(shop), len(ope_shop), len(ope), len(sets)))
    sys.exit(1 if faults else 0)


if __name__ == '__main__':
    main()
