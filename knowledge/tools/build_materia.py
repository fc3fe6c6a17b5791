#!/usr/bin/env python3
"""Compiles the materia medica sources in knowledge/materia/ into the table files.

Writes (all UTF-8 TSV, header = column names):
  knowledge/parts/aliases.materia.tsv  herbs (type 5), formulas (type 6), points and
                                       treatments (type 4); merged into loc.aliases.tsv
                                       by merge_aliases.py
  knowledge/ai_tcm.pre.tsv             formula herb lists
  knowledge/tcm.herb_shop.tsv          catalogue of the template clinic (shopId 1)
  knowledge/tcm.ope_shop.tsv           priced points and treatments of clinic 1
  knowledge/loc.ope.tsv                local treatment catalogue (points, sets)
  knowledge/loc.tbltree.tsv            the tree of treatment sets
and stops with a message when a source is inconsistent (unknown herb, forbidden
character in a name, name whose pinyin the program cannot compute, duplicate id).

Usage: python3 knowledge/tools/build_materia.py   (then run merge_aliases.py)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hzpy import has_forbidden  # noqa: E402
import readings  # noqa: E402


def hzpy_str(name, default):
    """Stored initials: the names' real readings (readings.py), not the code page."""
    return readings.initials(name)

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
SRC = os.path.join(ROOT, 'materia')
SHOP = 1

errors = []
warnings = set()


def fail(msg):
    errors.append(msg)


def cell(value):
    s = '' if value is None else str(value)
    return s.replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n').replace('\r', '')


def write_tsv(rel, header, rows, comment=None):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        f.write('\t'.join(header) + '\n')
        if comment:
            f.write('# ' + comment + '\n')
        for r in rows:
            f.write('\t'.join(cell(r.get(c, '')) for c in header) + '\n')
    print('%-36s %5d rows' % (rel, len(rows)))


def source_lines(name):
    path = os.path.join(SRC, name)
    if not os.path.exists(path):
        return []
    out = []
    with open(path, encoding='utf-8') as f:
        for no, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line.strip() or line.startswith('#'):
                continue
            out.append((no, line.split('|')))
    return out


def fmt_num(x):
    v = float(x)
    return str(int(v)) if v == int(v) else ('%g' % v)


def money(x):
    return '%.2f' % float(x)


def check_name(name, where):
    if not name or name != name.strip():
        fail('%s: empty or padded name %r' % (where, name))
    if has_forbidden(name):
        fail('%s: name %s holds a forbidden character' % (where, name))
    bad = readings.missing(name)
    if bad:
        fail('%s: %s has characters without a reading (%s): run readings.py --refresh'
             % (where, name, ''.join(bad)))


def name_len_before_paren(name):
    i = name.find('(')
    return i if i >= 0 else len(name)


def alias_row(typ, id_, name, std, classid, ids='', gender='3', extag='1'):
    return {'type': typ, 'id': id_, 'name2': name, 'pinyin': hzpy_str(name, ''),
            'ids': ids, 'classid': classid, 'mutex': '', 'gender': gender,
            'childTag': '0', 'stdTag': '1' if std else '0', 'exTag': extag,
            'strLen': len(name)}


# --- herbs -----------------------------------------------------------------

# Special handling that the dispensary prints with the herb.
USEWAY = {
    '先煎': '石膏 磁石 生铁落 龙骨 煅龙骨 龙齿 牡蛎 煅牡蛎 石决明 珍珠母 赭石 龟甲 鳖甲 水牛角 山羊角 '
          '青礞石 瓦楞子 海蛤壳 赤石脂 制附子 制川乌 制草乌 灶心土',
    '后下': '薄荷 砂仁 豆蔻 钩藤 肉桂 檀香 番泻叶 降香',
    '包煎': '车前子 旋覆花 蒲黄 五灵脂 滑石 葶苈子 海金沙 蚕沙 马勃 辛夷',
    '烊化': '阿胶 鹿角胶 龟甲胶 饴糖 蜂蜜',
    '冲服': '三七 人工牛黄 人工麝香 朱砂 琥珀 冰片 血竭 芒硝 沉香 雄黄',
    '另煎': '人参 红参 西洋参 冬虫夏草',
    '研末冲服': '鹿茸',
    '入丸散': '甘遂 硫黄 青黛',
}
# Incompatible pairs (十八反, 十九畏) among the catalogue's herbs.
SBF_PAIRS = [
    ('甘草 炙甘草', '甘遂 海藻'),
    ('制附子 制川乌 制草乌', '法半夏 姜半夏 清半夏 瓜蒌 瓜蒌皮 瓜蒌子 天花粉 川贝母 浙贝母 白蔹 白及'),
    ('丁香', '郁金'),
    ('芒硝', '三棱'),
    ('肉桂', '赤石脂'),
    ('人参 红参', '五灵脂'),
    ('硫黄', '芒硝'),
]

# The pregnancy item of the symptom list (diagnostics/symptoms.txt, "@fixed 1296 妊娠期"):
# the taboo column of every piece the Pharmacopoeia marks 孕妇禁用 or 孕妇慎用 names it.
PREGNANCY_SYM = '1296'


def load_safety(by_name, patent_names):
    """safety.txt: name -> {'preg', 'max', 'source'}; '@tox' lines: patent -> note."""
    safety, tox = {}, {}
    for no, f in source_lines('safety.txt'):
        where = 'safety.txt:%d' % no
        if f[0].startswith('@tox '):
            name = f[0][5:].strip()
            if name not in patent_names or len(f) != 2:
                fail('%s: @tox needs a patent medicine and a note' % where)
                continue
            tox[name] = f[1].strip()
            continue
        if len(f) != 4:
            fail('%s: expected name|pregnancy|max dose|source' % where)
            continue
        name, preg, mx, src = [x.strip() for x in f]
        if name not in by_name and name not in patent_names:
            fail('%s: %s is neither a herb nor a patent medicine' % (where, name))
            continue
        if name in by_name and by_name[name]['name'] != name:
            fail('%s: write the standard name %s' % (where, by_name[name]['name']))
        if preg not in ('', '禁用', '慎用'):
            fail('%s: pregnancy must be 禁用, 慎用 or empty' % where)
        if mx:
            try:
                if float(mx) <= 0:
                    raise ValueError
            except ValueError:
                fail('%s: max dose %r is no positive number' % (where, mx))
        if name in safety:
            fail('%s: %s given twice' % (where, name))
        safety[name] = {'preg': preg, 'max': mx, 'source': src}
    return safety, tox


def load_herbs():
    herbs, by_name, names = [], {}, {}
    for no, f in source_lines('herbs.txt'):
        where = 'herbs.txt:%d' % no
        if len(f) != 7:
            fail('%s: expected 7 fields' % where)
            continue
        hid, name, cat, price, dose, syn, tox = [x.strip() for x in f]
        h = {'id': int(hid), 'name': name, 'cat': int(cat), 'price': float(price),
             'dose': dose, 'syn': [s for s in syn.split('/') if s], 'tox': tox}
        herbs.append(h)
        for n in [name] + h['syn']:
            check_name(n, where)
            if n in by_name:
                fail('%s: name %s already used by herb %d' % (where, n, by_name[n]['id']))
            by_name[n] = h
        if h['id'] in names:
            fail('%s: duplicate herb id %d' % (where, h['id']))
        names[h['id']] = name
    return herbs, by_name


def taboo_of(safety, name):
    return PREGNANCY_SYM if safety.get(name, {}).get('preg') else ''


def herb_useway(name):
    for way, lst in USEWAY.items():
        if name in lst.split():
            return way
    return '煎服'


def herb_sbf(name, by_name):
    other = []
    for a, b in SBF_PAIRS:
        a, b = a.split(), b.split()
        if name in a:
            other += b
        elif name in b:
            other += a
    return ','.join(str(by_name[o]['id']) for o in other if o in by_name)


# --- formulas --------------------------------------------------------------

FEMALE_FORMULAS = {'完带汤', '易黄汤', '固冲汤'}
MALE_FORMULAS = {'金锁固精丸', '五子衍宗丸'}


def load_formulas(by_name):
    formulas, seen = [], {}
    for no, f in source_lines('formulas.txt'):
        where = 'formulas.txt:%d' % no
        if len(f) != 6:
            fail('%s: expected 6 fields' % where)
            continue
        fid, name, cat, syn, useway, herbs = [x.strip() for x in f]
        items = herbs.split()
        if len(items) % 2:
            fail('%s: herb without dose' % where)
            continue
        lst = []
        for i in range(0, len(items), 2):
            hname, dose = items[i], items[i + 1]
            h = by_name.get(hname)
            if not h:
                fail('%s: unknown herb %s' % (where, hname))
                continue
            if float(dose) <= 0:
                fail('%s: dose of %s must be above 0' % (where, hname))
            if any(x[0] is h for x in lst):
                fail('%s: herb %s twice' % (where, hname))
            lst.append((h, fmt_num(dose)))
        fm = {'id': int(fid), 'name': name, 'cat': int(cat),
              'syn': [s for s in syn.split('/') if s], 'useway': useway, 'herbs': lst}
        for n in [name] + fm['syn']:
            check_name(n, where)
            if n in seen:
                fail('%s: formula name %s already used by %d' % (where, n, seen[n]))
            seen[n] = fm['id']
        if any(x['id'] == fm['id'] for x in formulas):
            fail('%s: duplicate formula id %d' % (where, fm['id']))
        formulas.append(fm)
    return formulas


def formula_gender(fm):
    if fm['cat'] == 20 or fm['name'] in FEMALE_FORMULAS:
        return '2'
    return '1' if fm['name'] in MALE_FORMULAS else '3'


# --- points, treatments, sets, patent medicines ------------------------------

def load_points():
    pts = []
    for no, f in source_lines('points.txt'):
        where = 'points.txt:%d' % no
        if len(f) != 5:
            fail('%s: expected 5 fields' % where)
            continue
        pid, name, code, syn, loc = [x.strip() for x in f]
        p = {'id': int(pid), 'name': name, 'code': code,
             'syn': [s for s in syn.split('/') if s], 'loc': loc}
        for n in [name] + p['syn']:
            check_name(n, where)
        pts.append(p)
    return pts


def load_treatments():
    out = []
    for no, f in source_lines('treatments.txt'):
        where = 'treatments.txt:%d' % no
        if len(f) != 5:
            fail('%s: expected 5 fields' % where)
            continue
        tid, name, cls, price, useway = [x.strip() for x in f]
        check_name(name, where)
        out.append({'id': int(tid), 'name': name, 'class': cls, 'price': price,
                    'useway': useway})
    return out


def load_sets(ope_by_name):
    """sets.txt: department lines '= 科室', set lines id|disease|set name|items|method."""
    sets, tree = [], []
    dept = None
    path = os.path.join(SRC, 'sets.txt')
    if not os.path.exists(path):
        return sets, ''
    disease_nodes = {}
    with open(path, encoding='utf-8') as f:
        for no, line in enumerate(f, 1):
            line = line.rstrip('\n')
            where = 'sets.txt:%d' % no
            if not line.strip() or line.startswith('#'):
                continue
            if line.startswith('='):
                dept = line[1:].strip()
                tree.append((0, dept))
                continue
            fs = [x.strip() for x in line.split('|')]
            if len(fs) != 5 or dept is None:
                fail('%s: expected id|disease|set|items|method after a department' % where)
                continue
            sid, disease, name, items, method = fs
            check_name(name, where)
            check_name(disease, where)
            ids = []
            for it in items.split():
                o = ope_by_name.get(it)
                if not o:
                    fail('%s: unknown point or treatment %s' % (where, it))
                    continue
                ids.append('%d,%s' % (o['id'], o['name']))
            if any(c in method for c in '|,&'):
                fail('%s: the method text must not hold | , or &' % where)
            key = (dept, disease)
            if key not in disease_nodes:
                disease_nodes[key] = True
                tree.append((1, disease))
            tree.append((2, name))
            sets.append({'id': int(sid), 'name': name, 'ids': '|'.join(ids), 'useway': method})
    text = '\n'.join('\t' * lvl + t for lvl, t in tree)
    return sets, text


def load_patents():
    out = []
    for no, f in source_lines('patents.txt'):
        where = 'patents.txt:%d' % no
        if len(f) != 8:
            fail('%s: expected 8 fields' % where)
            continue
        pid, name, spec, dose, unit, big, price, useway = [x.strip() for x in f]
        check_name(name, where)
        out.append({'id': int(pid), 'name': name, 'spec': spec, 'dose': dose, 'unit': unit,
                    'big': big, 'price': float(price), 'useway': useway})
    return out


def main():
    herbs, by_name = load_herbs()
    formulas = load_formulas(by_name)
    points = load_points()
    treatments = load_treatments()
    patents = load_patents()
    safety, patent_tox = load_safety(by_name, {p['name'] for p in patents})
    for h in herbs:
        if h['tox'] and not safety.get(h['name'], {}).get('max'):
            fail('herbs.txt: toxic herb %s has no maximum dose in safety.txt' % h['name'])

    ope_items = points + treatments
    ope_by_name = {}
    for o in ope_items:
        for n in [o['name']] + o.get('syn', []):
            if n in ope_by_name:
                fail('point or treatment name %s twice' % n)
            ope_by_name[n] = o
    sets, tree = load_sets(ope_by_name)

    ids = [o['id'] for o in ope_items + sets]
    if len(ids) != len(set(ids)):
        fail('duplicate treatment ids')
    shop_ids = [h['id'] for h in herbs] + [p['id'] for p in patents]
    if len(shop_ids) != len(set(shop_ids)):
        fail('duplicate catalogue ids')

    if errors:
        for e in errors:
            print('error:', e, file=sys.stderr)
        sys.exit(1)

    if warnings:
        print('note: names with characters that have no pinyin initial: ' +
              ', '.join(sorted(warnings)))

    # aliases
    rows = []
    for h in herbs:
        rows.append(alias_row(5, h['id'], h['name'], True, h['cat']))
        rows += [alias_row(5, h['id'], s, False, h['cat']) for s in h['syn']]
    for fm in formulas:
        ids3 = '|'.join('%d,%s,g' % (h['id'], d) for h, d in fm['herbs'])
        g = formula_gender(fm)
        rows.append(alias_row(6, fm['id'], fm['name'], True, fm['cat'], ids3, g))
        rows += [alias_row(6, fm['id'], s, False, fm['cat'], ids3, g) for s in fm['syn']]
    for p in points:
        rows.append(alias_row(4, p['id'], p['name'], True, 0, p['code'], extag='0'))
        rows += [alias_row(4, p['id'], s, False, 0, p['code'], extag='0') for s in p['syn']]
    for t in treatments:
        rows.append(alias_row(4, t['id'], t['name'], True, 1, '', extag='0'))
    write_tsv('parts/aliases.materia.tsv',
              ['type', 'id', 'name2', 'pinyin', 'ids', 'classid', 'mutex', 'gender',
               'childTag', 'stdTag', 'exTag', 'strLen'], rows,
              'generated by knowledge/tools/build_materia.py from knowledge/materia/')

    # formulas
    write_tsv('ai_tcm.pre.tsv', ['preid', 'herbIds', 'useway'],
              [{'preid': fm['id'], 'useway': fm['useway'],
                'herbIds': '|'.join('%d,%s,%s,g' % (h['id'], h['name'], d)
                                    for h, d in fm['herbs'])} for fm in formulas],
              'generated by knowledge/tools/build_materia.py')

    # clinic catalogue
    shop = []
    aid = 0
    for h in herbs:
        aid += 1
        precious = h['price'] >= 5
        shop.append({'aid': aid, 'shopId': SHOP, 'Id': h['id'], 'type': 1, 'name': h['name'],
                     'pinyin': hzpy_str(h['name'], ''), 'price': money(h['price']),
                     'Unit': 'g', 'bigUnit': 'g', 'dosage': h['dose'],
                     'useway': herb_useway(h['name']), 'spec': '饮片',
                     'stock': 50 if h['price'] >= 100 else (200 if precious else 5000),
                     'classid': 1, 'sbf': herb_sbf(h['name'], by_name), 'toxicity': h['tox'],
                     'taboo': taboo_of(safety, h['name']), 'supplier': '', 'flag': 1,
                     'maxDosage': safety.get(h['name'], {}).get('max', ''),
                     'pregnancy': safety.get(h['name'], {}).get('preg', ''),
                     'strLen': name_len_before_paren(h['name'])})
    for p in patents:
        aid += 1
        shop.append({'aid': aid, 'shopId': SHOP, 'Id': p['id'], 'type': 2, 'name': p['name'],
                     'pinyin': hzpy_str(p['name'], ''), 'price': money(p['price']),
                     'Unit': p['unit'], 'bigUnit': p['big'], 'dosage': p['dose'],
                     'useway': p['useway'], 'spec': p['spec'], 'stock': 30, 'classid': 2,
                     'sbf': '', 'toxicity': patent_tox.get(p['name'], ''),
                     'taboo': taboo_of(safety, p['name']), 'supplier': '', 'flag': 1,
                     'maxDosage': '',
                     'pregnancy': safety.get(p['name'], {}).get('preg', ''),
                     'strLen': name_len_before_paren(p['name'])})
    write_tsv('tcm.herb_shop.tsv',
              ['aid', 'shopId', 'Id', 'type', 'name', 'pinyin', 'price', 'Unit', 'bigUnit',
               'dosage', 'useway', 'spec', 'stock', 'classid', 'sbf', 'toxicity', 'taboo',
               'supplier', 'flag', 'strLen', 'maxDosage', 'pregnancy'], shop,
              'generated by knowledge/tools/build_materia.py')

    if not points:
        return
    # priced treatments of clinic 1: every point at one price, then the other items
    ope_shop = []
    for p in points:
        ope_shop.append({'shopId': SHOP, 'OpeId': p['id'], 'name': p['name'],
                         'Pinyin': hzpy_str(p['name'], ''), 'price': POINT_PRICE,
                         'disPrice': '', 'disDt1': '', 'disDt2': '', 'times': 1,
                         'class': '针灸', 'useway': '针刺', 'ids': '', 'strLen': len(p['name'])})
    for t in treatments:
        ope_shop.append({'shopId': SHOP, 'OpeId': t['id'], 'name': t['name'],
                         'Pinyin': hzpy_str(t['name'], ''), 'price': t['price'],
                         'disPrice': '', 'disDt1': '', 'disDt2': '', 'times': 1,
                         'class': t['class'], 'useway': t['useway'], 'ids': '',
                         'strLen': len(t['name'])})
    write_tsv('tcm.ope_shop.tsv',
              ['shopId', 'OpeId', 'name', 'Pinyin', 'price', 'disPrice', 'disDt1', 'disDt2',
               'times', 'class', 'useway', 'ids', 'strLen'], ope_shop,
              'generated by knowledge/tools/build_materia.py')

    # local catalogue: points (class 针灸, priced through ope_shop) and the sets
    ope = []
    for p in points:
        ope.append({'Id': p['id'], 'name2': p['name'], 'Ids': '', 'pinyin': hzpy_str(p['name'], ''),
                    'class': '针灸', 'useway': p['loc'], 'strlen': len(p['name'])})
    for t in treatments:
        if t['class'] == '针灸':
            ope.append({'Id': t['id'], 'name2': t['name'], 'Ids': '',
                        'pinyin': hzpy_str(t['name'], ''), 'class': '针灸',
                        'useway': t['useway'], 'strlen': len(t['name'])})
    for s in sets:
        ope.append({'Id': s['id'], 'name2': s['name'], 'Ids': s['ids'],
                    'pinyin': hzpy_str(s['name'], ''), 'class': SET_CLASS,
                    'useway': s['useway'], 'strlen': len(s['name'])})
    write_tsv('loc.ope.tsv', ['Id', 'name2', 'Ids', 'pinyin', 'class', 'useway', 'strlen'], ope,
              'generated by knowledge/tools/build_materia.py')
    write_tsv('loc.tbltree.tsv', ['tblname', 'tree'], [{'tblname': 'ope', 'tree': tree}],
              'generated by knowledge/tools/build_materia.py')


POINT_PRICE = '5'
SET_CLASS = '方案'

if __name__ == '__main__':
    main()
