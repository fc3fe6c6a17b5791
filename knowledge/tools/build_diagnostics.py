#!/usr/bin/env python3
"""Builds the diagnostics knowledge tables from the sources in knowledge/diagnostics/.

Outputs (all under knowledge/):
  parts/aliases.diagnostics.tsv   symptoms, demographic codes, syndromes, TCM diagnoses
  ai_tcm.syn.tsv                  syndromes with their scoring rules
  ai_tcm.syn_pre.tsv              reference formulas of each syndrome
  ai_tcm.pre_adjust.tsv           symptom-driven formula adjustments
  ai_tcm.pre_herb_grp.tsv         herb groups per main symptom
  loc.symptom_option.tsv          option panels
  loc.symptom_option_sub.tsv      follow-up options and hint rows
  loc.symptom_acu.tsv             acupuncture points per syndrome and main symptom

Herbs, formulas and points are written by name in the sources and resolved to the
ids of parts/aliases.materia.tsv (types 5, 6, 4). Names that do not resolve are
reported and left out, never guessed.

Usage: build_diagnostics.py [--check]   (--check: build in memory, report, write nothing)
"""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
KNOW = os.path.dirname(HERE)
SRC = os.path.join(KNOW, 'diagnostics')
sys.path.insert(0, HERE)



import readings  # noqa: E402  (the names' real readings)


def pinyin(text):
    bad = readings.missing(text)
    if bad:
        err('%s: characters without a reading (%s): run readings.py --refresh' % (text, ''.join(bad)))
        return ''
    return readings.initials(text)


import diag_score  # noqa: E402

ERRORS = []
WARN = []


def err(msg):
    ERRORS.append(msg)


def warn(msg):
    WARN.append(msg)


def src_lines(name):
    path = os.path.join(SRC, name)
    with open(path, encoding='utf-8') as f:
        for no, line in enumerate(f, start=1):
            line = line.rstrip('\n')
            if not line.strip() or line.lstrip().startswith('#'):
                continue
            yield no, line


def pad(i):
    return str(i).zfill(5)


# ---------------------------------------------------------------- id lock file
LOCK_PATH = os.path.join(SRC, 'ids.lock.tsv')
RESERVED = {990, 997, 1084, 1292, 1293, 1294, 1295}


class Ids:
    def __init__(self):
        self.map = {}
        if os.path.exists(LOCK_PATH):
            with open(LOCK_PATH, encoding='utf-8') as f:
                for line in f:
                    if line.startswith('#') or not line.strip():
                        continue
                    kind, name, i = line.rstrip('\n').split('\t')
                    self.map[(kind, name)] = int(i)
        self.used = {}
        for (kind, _), i in self.map.items():
            self.used.setdefault(kind, set()).add(i)

    def get(self, kind, name, start=1, fixed=None):
        key = (kind, name)
        if fixed is not None:
            self.map[key] = fixed
            self.used.setdefault(kind, set()).add(fixed)
            return fixed
        if key in self.map:
            return self.map[key]
        used = self.used.setdefault(kind, set())
        i = start
        while i in used or (kind == 'sym' and i in RESERVED):
            i += 1
        used.add(i)
        self.map[key] = i
        return i

    def save(self, live):
        with open(LOCK_PATH, 'w', encoding='utf-8') as f:
            f.write('# kind\tname\tid (kept so that ids stay stable; remove a row only with its item)\n')
            for (kind, name), i in sorted(self.map.items(), key=lambda kv: (kv[0][0], kv[1])):
                if (kind, name) in live:
                    f.write('%s\t%s\t%d\n' % (kind, name, i))


IDS = Ids()
LIVE = set()

# ---------------------------------------------------------------- symptoms


class Sym:
    def __init__(self, name, syns, classid, gender, comps):
        self.name = name
        self.syns = syns
        self.classid = classid
        self.gender = gender
        self.comps = comps  # names of the component entries, or []
        self.id = None
        self.child = False
        self.mutex = set()


SYMS = []
BYNAME = {}  # any name or synonym -> Sym


def load_symptoms():
    classid, gender = '0', '3'
    mutex_lines = []
    syn_lines = []
    mode = 'sym'
    for no, line in src_lines('symptoms.txt'):
        if line.startswith('@syn'):
            syn_lines.append((no, line.split()[1:]))
            continue
        if line.startswith('@class'):
            parts = line.split()
            classid, gender = parts[1], parts[3]
            mode = 'sym'
            continue
        if line.startswith('@mutex'):
            mode = 'mutex'
            continue
        if line.startswith('@fixed'):
            _, i, word = line.split()
            names = word.split('=')
            name = names[0]
            s = Sym(name, names[1:], classid, gender, [])
            s.id = IDS.get('sym', name, fixed=int(i))
            add_sym(s, no)
            continue
        if mode == 'mutex':
            mutex_lines.append((no, line.split()))
            continue
        for word in line.split():
            comps = []
            if ':' in word:
                word, c = word.split(':', 1)
                comps = c.split('+')
            names = word.split('=')
            s = Sym(names[0], names[1:], classid, gender, comps)
            add_sym(s, no)
    # "@syn name=synonym=synonym": further written forms of an entry given elsewhere.
    for no, words in syn_lines:
        for word in words:
            names = word.split('=')
            target = BYNAME.get(names[0])
            if target is None:
                err('symptoms.txt:%d: @syn name %s is no symptom' % (no, names[0]))
                continue
            for n in names[1:]:
                if n in BYNAME:
                    err('symptoms.txt:%d: name %s given twice' % (no, n))
                    continue
                BYNAME[n] = target
                target.syns.append(n)
    derive_variants()
    load_wordings()
    for s in SYMS:
        if s.id is None:
            s.id = IDS.get('sym', s.name, start=1)
        LIVE.add(('sym', s.name))
        for c in s.comps:
            if c not in BYNAME:
                err('symptoms.txt: %s: component %s is no symptom' % (s.name, c))
    # Exclusions: declared between simple entries, inherited by compounds.
    declared = {}
    for no, names in mutex_lines:
        ss = []
        for n in names:
            if n not in BYNAME:
                err('symptoms.txt:%d: mutex name %s is no symptom' % (no, n))
            else:
                ss.append(BYNAME[n])
        for a in ss:
            for b in ss:
                if a is not b:
                    declared.setdefault(a.id, set()).add(b.id)

    def parts(s):
        return [BYNAME[c].id for c in s.comps if c in BYNAME] or [s.id]

    for a in SYMS:
        pa = parts(a)
        for b in SYMS:
            if a is b:
                continue
            pb = parts(b)
            if any(y in declared.get(x, ()) for x in pa for y in pb):
                a.mutex.add(b.id)


WORDINGS = []  # (wording, [Sym, ...]) for wordings that stand for several entries


def gender_of(syms):
    """A wording of several entries is limited to a sex when one of them is."""
    limited = {x.gender for x in syms} - {'3'}
    return limited.pop() if len(limited) == 1 else '3'


def load_wordings():
    """wordings.tsv: everyday and case-record wordings, each naming the vocabulary
    entry it means ("流鼻涕 -> 流清涕"), or several joined by "+" ("头身疼痛 ->
    头痛+身痛"). A wording of one entry becomes a synonym of it; a wording of several
    becomes a synonym row of the first that stands for the codes of all."""
    path = os.path.join(SRC, 'wordings.tsv')
    if not os.path.exists(path):
        return
    seen = set()
    for no, line in src_lines('wordings.tsv'):
        cells = line.split('\t')
        if cells[0] == 'wording':
            continue
        if len(cells) < 2 or not cells[0].strip() or not cells[1].strip():
            err('wordings.tsv:%d: needs a wording and its target' % no)
            continue
        word, target = cells[0].strip(), cells[1].strip()
        if word in BYNAME or word in seen:
            err('wordings.tsv:%d: %s is already a name' % (no, word))
            continue
        names = target.split('+')
        syms = [BYNAME.get(n) for n in names]
        if any(x is None for x in syms):
            err('wordings.tsv:%d: target %s is no symptom name' % (no, target))
            continue
        seen.add(word)
        if len(syms) == 1:
            BYNAME[word] = syms[0]
            syms[0].syns.append(word)
        else:
            WORDINGS.append((word, syms))


# Body parts whose pain is also written with 疼 (头疼, 腰疼).
PAIN_PARTS = set('头腰胸胁腹目耳牙咽身背颈膝肩胃')


def variants(name, classid):
    """Written forms of a name that mean the same entry: 苔X = 舌苔X, 舌X = 舌质X,
    脉X = X脉, 大便X = 便X, 小便X = 尿X, 头痛 = 头疼."""
    out = []
    if classid == '5':
        if name.startswith('苔'):
            out.append('舌' + name)
        elif (name.startswith('舌') and '苔' not in name
              and not name.startswith(('舌下', '舌有', '舌尖', '舌边', '舌质'))):
            out.append('舌质' + name[1:])
    elif classid == '6':
        if name.startswith('脉') and len(name) == 2:
            out.append(name[1] + '脉')
    elif classid == '0':
        if name.startswith('大便') and len(name) > 3:
            out.append('便' + name[2:])
        if name.startswith('小便') and len(name) > 3:
            out.append('尿' + name[2:])
        if len(name) == 2 and name[1] == '痛' and name[0] in PAIN_PARTS:
            out.append(name[0] + '疼')
    return out


def derive_variants():
    for s in list(SYMS):
        for n in [s.name] + list(s.syns):
            for v in variants(n, s.classid):
                if v not in BYNAME:
                    BYNAME[v] = s
                    s.syns.append(v)


def add_sym(s, no):
    for n in [s.name] + s.syns:
        if n in BYNAME:
            err('symptoms.txt:%d: name %s given twice' % (no, n))
        BYNAME[n] = s
    SYMS.append(s)


def sym_id(name, where):
    s = BYNAME.get(name)
    if s is None:
        err('%s: unknown symptom %s' % (where, name))
        return None
    if s.comps and s.name not in s.comps:
        err('%s: %s stands for other entries; name its parts in rules' % (where, name))
        return None
    # An entry that refines a broader one stands for its own code too: rules may name it.
    return s.id


def codes_of(name, where):
    """Codes a chip of this name adds to a diagnosis run."""
    s = BYNAME.get(name)
    if s is None:
        err('%s: unknown symptom %s' % (where, name))
        return []
    if s.comps:
        return [pad(BYNAME[c].id) for c in s.comps]
    return [pad(s.id)]


# ---------------------------------------------------------------- materia medica
MAT = {'4': {}, '5': {}, '6': {}}  # type -> name -> (id, ids)
MAT_PRESENT = False


def load_materia():
    global MAT_PRESENT
    path = os.path.join(KNOW, 'parts', 'aliases.materia.tsv')
    if not os.path.exists(path):
        warn('parts/aliases.materia.tsv is missing: herbs, formulas and points stay unresolved')
        return
    MAT_PRESENT = True
    with open(path, encoding='utf-8') as f:
        head = None
        for line in f:
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            cells = line.split('\t')
            if head is None:
                head = cells
                continue
            row = dict(zip(head, cells))
            t = row.get('type', '')
            if t in MAT:
                name = row.get('name2', '')
                if name not in MAT[t] or row.get('stdTag') == '1':
                    MAT[t][name] = (row.get('id', ''), row.get('ids', ''), row.get('stdTag', ''))


MISSING = {'4': set(), '5': set(), '6': set()}


def std_name(t, i):
    for n, (j, _, tag) in MAT[t].items():
        if j == i and tag == '1':
            return n
    for n, (j, _, _) in MAT[t].items():
        if j == i:
            return n
    return ''


def resolve(t, name):
    if name in MAT[t]:
        return MAT[t][name][0]
    # Formulas are often written with their source in brackets in the catalogue.
    for n, v in MAT[t].items():
        if re.split('[（(]', n)[0] == name:
            return v[0]
    MISSING[t].add(name)
    return None


def formula_herbs(fid):
    """Herb list text (id,name,dosage,unit) of a formula, from its type-6 alias ids."""
    for n, (i, ids, _) in MAT['6'].items():
        if i == fid:
            out = []
            for part in ids.split('|'):
                f = part.split(',')
                if len(f) == 3 and f[0]:
                    out.append(','.join([f[0], std_name('5', f[0]), f[1], f[2]]))
            return out
    return []


# ---------------------------------------------------------------- syndromes


class Syn:
    def __init__(self, name):
        self.name = name
        self.id = None
        self.dep1 = ''
        self.dep2 = ''
        self.disease = ''
        self.card = []  # (n, d, [names])
        self.groups = []  # (or, rate, mustc, [(name, weight, must)])
        self.neg = []  # (score, [names])
        self.diff = []  # (score, [names])
        self.mod = []  # (n, score, flag, [names])
        self.tre = ''
        self.pre = []
        self.ref_pre = []
        self.acu = []
        self.adj = []
        self.reference = ''
        self.limit = ''
        self.merged = ''  # the syndrome this one was merged into
        self.no = 0


SYNS = []


def parse_item(tok):
    m = re.match(r'^(.+?)(!?)(\d?)$', tok)
    name, must, w = m.group(1), m.group(2), m.group(3)
    return name, int(w) if w else 0, bool(must)


def load_syndromes():
    cur = None
    for fname in sorted(os.listdir(SRC)):
        if not (fname.startswith('syndromes') and fname.endswith('.txt')):
            continue
        for no, line in src_lines(fname):
            where = '%s:%d' % (fname, no)
            if line.startswith('=='):
                parts = [p.strip() for p in line[2:].split('|')]
                cur = Syn(parts[0])
                cur.no = no
                cur.where = where
                cur.dep1 = parts[1]
                cur.dep2 = parts[2] if len(parts) > 2 else ''
                cur.disease = parts[3] if len(parts) > 3 else ''
                cur.id = IDS.get('syn', cur.name)
                LIVE.add(('syn', cur.name))
                SYNS.append(cur)
                continue
            key, _, rest = line.partition(':')
            key = key.strip()
            rest = rest.strip()
            if cur is None:
                err('%s: line outside a syndrome' % where)
                continue
            m = re.match(r'^(\d)/(\d\d?)(?:/(\d))?$', key)
            if m:
                toks = [parse_item(t) for t in rest.split()]
                c = int(m.group(3) or (1 if any(t[2] for t in toks) else 0))
                # The group's must digit is read from its first item: must items go first.
                toks.sort(key=lambda t: not t[2])
                cur.groups.append((int(m.group(1)), int(m.group(2)), c, toks))
                continue
            k = key.split()
            if k[0] == '主':
                n = int(k[2]) if len(k) > 2 else 1
                cur.card.append((n, int(k[1]) if len(k) > 1 else 15, rest.split()))
            elif k[0] == '反':
                cur.neg.append((int(k[1]) if len(k) > 1 else 10, rest.split()))
            elif k[0] == '鉴':
                cur.diff.append((int(k[1]) if len(k) > 1 else 15, rest.split()))
            elif k[0] in ('合', '合!'):
                cur.mod.append((int(k[2]) if len(k) > 2 else 2, int(k[1]), 1 if k[0] == '合!' else 0,
                                rest.split()))
            elif k[0] == '治':
                cur.tre = rest
            elif k[0] == '方':
                cur.pre = [p.strip() for p in rest.split('/') if p.strip()]
            elif k[0] == '参':
                cur.ref_pre = [p.strip() for p in rest.split('/') if p.strip()]
            elif k[0] == '针':
                cur.acu = rest.split()
            elif k[0] == '加':
                cur.adj.append(rest)
            elif k[0] == '文':
                cur.reference = rest
            elif k[0] == '并':
                cur.merged = rest
            elif k[0] == '限':
                # A syndrome of children, of women or of men: the run's demographic
                # codes of everyone else take it out of the ranking.
                others = LIMITS.get(rest)
                if others is None:
                    err('%s: unknown limit %s (儿童, 女性 or 男性)' % (where, rest))
                else:
                    cur.neg.append((99, list(others)))
                    cur.limit = rest
            else:
                err('%s: unknown key %s' % (where, key))


def resolve_merges():
    """A syndrome merged into another ("并: name") keeps its id for the visits that
    name it: its row stays closed (never scored, not searched) and carries the other's
    name, rules, treatment, formulas and adjustments, so such a visit still opens them."""
    byname = {x.name: x for x in SYNS}
    for x in SYNS:
        if not x.merged:
            continue
        t = byname.get(x.merged)
        if t is None or t.merged:
            err('%s: 并 names %s, which is no open syndrome' % (x.where, x.merged))
            continue
        for f in ('dep1', 'dep2', 'disease', 'card', 'groups', 'neg', 'diff', 'mod', 'tre', 'pre',
                  'ref_pre', 'acu', 'adj', 'reference', 'limit'):
            setattr(x, f, getattr(t, f))
        x.target = t


GC = '123456789abcdef'
# "限" of a syndrome: the demographic codes that exclude it.
LIMITS = {
    '儿童': ['青壮年期（14至44岁）', '中年期（45至58岁）', '老年期（60岁以上）'],
    '女性': ['男性'],
    '男性': ['女性'],
}


def expand_names(names):
    out = []
    for n in names:
        sx = BYNAME.get(n)
        for p in (sx.comps if sx is not None and sx.comps else [n]):
            if p not in out:
                out.append(p)
    return out


def expand_toks(toks):
    out, seen = [], set()
    for name, weight, must in toks:
        sx = BYNAME.get(name)
        for k, p in enumerate(sx.comps if sx is not None and sx.comps else [name]):
            if p not in seen:
                seen.add(p)
                out.append((p, weight if k == 0 else 0, must))
    return out


def combo(groups, where):
    out = []
    for n, s, names in groups:
        ids = [sym_id(x, where) for x in names]
        out.append('%d%02d%s' % (n, s, ''.join(pad(i) for i in ids if i is not None)))
    return out


def rules(s):
    w = s.where + ' ' + s.name
    items, orv, wt = [], '', ''
    s.groups = [(o, r, c, expand_toks(toks)) for o, r, c, toks in s.groups]
    s.card = [(n, d, expand_names(names)) for n, d, names in s.card]
    s.diff = [(sc, expand_names(names)) for sc, names in s.diff]
    s.mod = [(n, sc, f, expand_names(names)) for n, sc, f, names in s.mod]
    if len(s.groups) > 15:
        err('%s: more than 15 groups' % w)
    for gi, (orr, rate, c, toks) in enumerate(s.groups):
        if len(toks) > 9:
            err('%s: group %d has more than 9 items' % (w, gi + 1))
        if orr > len(toks):
            err('%s: group %d needs %d of %d items' % (w, gi + 1, orr, len(toks)))
        orv += str(orr)
        wt += '%02d' % rate
        for k, (name, weight, must) in enumerate(toks):
            i = sym_id(name, w)
            if i is None:
                continue
            md = c if (must or k == 0) else 0
            if k == 0 and c and not must:
                err('%s: group %d has a must count but no must item first' % (w, gi + 1))
            items.append('%s%s%d%d0%s' % (GC[gi], str(k + 1) if k < 9 else 'x', md, weight, pad(i)))
    card = []
    for n, d, names in s.card[:5]:
        ids = [sym_id(x, w) for x in names]
        card.append('%d%02d%s' % (n, d, ''.join(pad(i) for i in ids if i is not None)))
    neg_alts = []
    for score, names in s.neg:
        # A compound sign counts against the syndrome only when all its parts are present.
        simple = []
        for x in names:
            sx = BYNAME.get(x)
            if sx is not None and sx.comps:
                neg_alts.append('-'.join(combo([(len(sx.comps), score, sx.comps)], w)))
            else:
                simple.append(x)
        groups = [(0, score, [x]) for x in simple]
        for k in range(0, len(groups), 10):
            neg_alts.append('-'.join(combo(groups[k:k + 10], w)))
    diff_alts = ['-'.join(combo([(0, score, names)], w)) for score, names in s.diff]
    mod_alts = ['-'.join(combo([(n, score, names)], w)) for n, score, _, names in s.mod]
    flags = ''.join(str(f) for _, _, f, _ in s.mod)
    return {
        'SymIdStr': '-'.join(items), '[OR]': orv, 'Weight': wt,
        'CardinalSymptomIdStr': '-'.join(card),
        'DecWeightSymIdStr': '&'.join(neg_alts),
        'DifferentialDiagnosisIdStr': '&'.join(diff_alts),
        'SymModIdStr': '&'.join(mod_alts), 'MatchModFlag': flags if s.mod else '',
    }


# ---------------------------------------------------------------- formulas notes
NOTES = {}
REMARK = {}


def load_notes():
    path = os.path.join(SRC, 'formula_notes.txt')
    if not os.path.exists(path):
        return
    for no, line in src_lines('formula_notes.txt'):
        name, _, rest = line.partition(':')
        src, _, taboo = rest.partition(':')
        NOTES[name.strip()] = taboo.strip()
        REMARK[name.strip()] = src.strip()
        for bad in (',', '}', '{', '"', ' ', ':'):
            if bad in taboo or bad in src:
                err('formula_notes.txt:%d: precautions of %s contain %r' % (no, name, bad))


def pre_json(s):
    recs = []
    for name in s.pre:
        fid = resolve('6', name)
        if fid is None:
            continue
        if len(recs) == 3:
            break
        std = std_name('6', fid) or name
        herbs = formula_herbs(fid)
        recs.append({'id': int(fid), 'name': std, 'herCount': len(herbs),
                     'remark': REMARK.get(name, ''), 'taboo': NOTES.get(name, '')})
    return json.dumps(recs, ensure_ascii=False, separators=(',', ':'))


# ---------------------------------------------------------------- adjustments
FORMULA_ADJ = {}


def load_formula_adjust():
    path = os.path.join(SRC, 'adjust.txt')
    if not os.path.exists(path):
        return
    cur = None
    for no, line in src_lines('adjust.txt'):
        if line.startswith('['):
            cur = line.strip('[] ')
            FORMULA_ADJ.setdefault(cur, [])
        else:
            FORMULA_ADJ[cur].append(('adjust.txt:%d' % no, line.strip()))


def herb_item(tok, where):
    m = re.match(r'^(.+?)(\d+(?:\.\d+)?)$', tok)
    if not m:
        err('%s: herb %s has no dosage' % (where, tok))
        return None
    hid = resolve('5', m.group(1))
    if hid is None:
        return None
    return '%s,%s,%s,g' % (hid, std_name('5', hid) or m.group(1), m.group(2))


SBF = {}  # herb id -> ids it must not be combined with (十八反, 十九畏), from the catalogue


def load_sbf():
    path = os.path.join(KNOW, 'tcm.herb_shop.tsv')
    with open(path, encoding='utf-8') as f:
        head = None
        for line in f:
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            cells = line.split('\t')
            if head is None:
                head = cells
                continue
            row = dict(zip(head, cells))
            if row.get('shopId') == '1' and row.get('sbf'):
                SBF[row['Id']] = set(row['sbf'].split(','))


def sbf_pairs(herb_ids):
    ids = set(herb_ids)
    return {tuple(sorted((a, b))) for a in ids for b in SBF.get(a, ()) if b in ids}


def item_ids(items):
    return [x.split(',')[0] for x in items]


def adjust_rows(s):
    """One pre_adjust row per adjustment of the syndrome and of its first formula.

    Source form: 症状|同义症状,另一组症状: +herbNN -herb =换用方
    """
    rows = []
    lines = [(s.where, a) for a in s.adj]
    if s.pre:
        lines += FORMULA_ADJ.get(s.pre[0], [])
    seen = set()
    for where, text in lines:
        cond, _, act = text.partition(':')
        groups = []
        names = []
        for g in cond.split(','):
            alts = []
            for a in g.split('|'):
                a = a.strip()
                i = sym_id(a, where)
                if i is not None:
                    alts.append(str(i))
            if alts:
                groups.append('|'.join(alts))
                names.append(g.split('|')[0].strip())
        if not groups:
            continue
        key = ','.join(groups)
        if key in seen:
            continue
        seen.add(key)
        add, dele, pre_id, pre_name = [], [], '0', ''
        for tok in act.split():
            if tok.startswith('+'):
                h = herb_item(tok[1:], where)
                if h:
                    add.append(h)
            elif tok.startswith('-'):
                hid = resolve('5', tok[1:])
                if hid:
                    dele.append('%s,%s,0,g' % (hid, std_name('5', hid) or tok[1:]))
            elif tok.startswith('='):
                fid = resolve('6', tok[1:])
                if fid:
                    pre_id, pre_name = fid, std_name('6', fid) or tok[1:]
            else:
                err('%s: adjustment token %s' % (where, tok))
        # The base the adjustment works on: the replacing formula, else the first formula.
        base_id = pre_id if pre_id != '0' else (resolve('6', s.pre[0]) if s.pre else None)
        base = item_ids(formula_herbs(base_id)) if base_id else []
        merged = [h for h in add if h.split(',')[0] in base]
        if merged:
            # The formula holds the herb already: the doctor raises its dose instead.
            warn('%s: %s: %s already in the formula, left out of the adjustment'
                 % (where, s.name, ' '.join(h.split(',')[1] for h in merged)))
            add = [h for h in add if h not in merged]
        if not add and pre_id == '0':
            continue
        gone = set(item_ids(dele))
        after = [h for h in base if h not in gone] + item_ids(add)
        new_pairs = sbf_pairs(after) - sbf_pairs(base)
        if new_pairs:
            err('%s: %s: the adjustment makes the incompatible pair(s) %s' % (
                where, s.name, ' '.join('%s+%s' % (std_name('5', a), std_name('5', b))
                                        for a, b in sorted(new_pairs))))
            continue
        rows.append({'synId': s.id, 'Type': 1, 'symid': key, 'symName': '，'.join(names),
                     'herIds': '|'.join(add), 'preId': pre_id, 'preName': pre_name,
                     'delHerb': '|'.join(dele)})
    return rows


# ---------------------------------------------------------------- acupuncture
SYM_ACU = {}


def load_sym_acu():
    path = os.path.join(SRC, 'acu_symptom.txt')
    if not os.path.exists(path):
        return
    for no, line in src_lines('acu_symptom.txt'):
        name, _, pts = line.partition(':')
        SYM_ACU[name.strip()] = pts.split()


def point(name):
    pid = resolve('4', name)
    if pid is None:
        return None
    return pid, std_name('4', pid) or name


# ---------------------------------------------------------------- options
OPTION_ROWS = []
SUB_ROWS = []


def load_options():
    cls = None
    aid = 0
    for no, line in src_lines('options.txt'):
        where = 'options.txt:%d' % no
        if line.startswith('['):
            cls = line.strip('[] ')
            continue
        if line.startswith('>'):
            aid += 1
            OPTION_ROWS.append({'aid': aid, 'class': cls, 'title': line[1:].strip(), 'symId': 0})
            continue
        for tok in line.split():
            tong = tok.endswith('*')
            name = tok.rstrip('*')
            s = BYNAME.get(name)
            if s is None:
                err('%s: unknown option %s' % (where, name))
                continue
            aid += 1
            OPTION_ROWS.append({'aid': aid, 'class': cls, 'sym': s, 'name': name, 'tong': tong})
    fid = None
    for no, line in src_lines('followups.txt'):
        where = 'followups.txt:%d' % no
        if line.startswith('['):
            fname = line.strip('[] ')
            s = BYNAME.get(fname)
            if s is None:
                err('%s: unknown symptom %s' % (where, fname))
                fid = None
            else:
                fid = s
                s.child = True
            continue
        if fid is None:
            continue
        if line.startswith('>'):
            SUB_ROWS.append({'fid': fid.id, 'tag': 0, 'title': line[1:].strip(), 'symId': 0})
            continue
        for tok in line.split():
            s = BYNAME.get(tok)
            if s is None:
                err('%s: unknown follow-up %s' % (where, tok))
                continue
            SUB_ROWS.append({'fid': fid.id, 'tag': 0, 'sym': s, 'name': tok})


# ---------------------------------------------------------------- TCM diagnoses
DIAG = []


def load_diagnoses():
    for no, line in src_lines('diagnoses.txt'):
        for name in line.split():
            DIAG.append((IDS.get('dx', name), name))
            LIVE.add(('dx', name))


# ---------------------------------------------------------------- output
def write_tsv(rel, cols, rows):
    path = os.path.join(KNOW, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\t'.join(cols) + '\n')
        for r in rows:
            cells = []
            for c in cols:
                v = r.get(c, '')
                v = '' if v is None else str(v)
                v = v.replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n')
                cells.append(v)
            f.write('\t'.join(cells) + '\n')


def alias_rows():
    rows = []
    for s in SYMS:
        ids = ','.join(str(BYNAME[c].id) for c in s.comps if c in BYNAME)
        for k, n in enumerate([s.name] + s.syns):
            rows.append({'type': 1, 'id': s.id, 'name2': n, 'pinyin': pinyin(n), 'ids': ids,
                         'classid': s.classid, 'mutex': ','.join(str(i) for i in sorted(s.mutex)),
                         'gender': s.gender, 'childTag': '1' if s.child else '0',
                         'stdTag': '1' if k == 0 else '0', 'exTag': '0', 'strLen': len(n)})
    for word, syms in WORDINGS:
        codes = []
        for x in syms:
            for c in (x.comps or [x.name]):
                i = str(BYNAME[c].id)
                if i not in codes:
                    codes.append(i)
        first = syms[0]
        rows.append({'type': 1, 'id': first.id, 'name2': word, 'pinyin': pinyin(word),
                     'ids': ','.join(codes), 'classid': first.classid, 'mutex': '',
                     'gender': gender_of(syms),
                     'childTag': '0', 'stdTag': '0', 'exTag': '0', 'strLen': len(word)})
    for s in SYNS:
        if s.merged:
            # The old id's alias to the syndrome it was merged into: classid -1 keeps it
            # out of the search lists, so the syndrome is offered once.
            rows.append({'type': 2, 'id': s.id, 'name2': s.target.name,
                         'pinyin': pinyin(s.target.name), 'ids': str(s.target.id), 'classid': -1,
                         'mutex': '', 'gender': 3, 'childTag': '0', 'stdTag': '0', 'exTag': '0',
                         'strLen': len(s.target.name)})
            continue
        rows.append({'type': 2, 'id': s.id, 'name2': s.name, 'pinyin': pinyin(s.name), 'ids': '',
                     'classid': 0, 'mutex': '', 'gender': 3, 'childTag': '0', 'stdTag': '1',
                     'exTag': '0', 'strLen': len(s.name)})
    for i, n in DIAG:
        rows.append({'type': 8, 'id': i, 'name2': n, 'pinyin': pinyin(n), 'ids': '',
                     'classid': 0, 'mutex': '', 'gender': 3, 'childTag': '0', 'stdTag': '1',
                     'exTag': '0', 'strLen': len(n)})
    return rows


ALIAS_COLS = ['type', 'id', 'name2', 'pinyin', 'ids', 'classid', 'mutex', 'gender', 'childTag',
              'stdTag', 'exTag', 'strLen']
OPT_COLS = ['aid', 'class', 'title', 'symId', 'gender', 'name2', 'mutex', 'childTag', 'tongTag',
            'classId']
SUB_COLS = ['fid', 'tag', 'title', 'symId', 'gender', 'name2', 'mutex', 'childTag', 'tongTag',
            'classId']


def option_cells(r):
    if 'sym' not in r:
        out = dict(r)
        out.update({'gender': 3, 'name2': '', 'mutex': '', 'childTag': '0', 'tongTag': '0',
                    'classId': 0})
        return out
    s = r['sym']
    out = {k: v for k, v in r.items() if k not in ('sym', 'name', 'tong')}
    out.update({'title': '', 'symId': s.id, 'gender': s.gender, 'name2': r['name'],
                'mutex': ','.join(str(i) for i in sorted(s.mutex)),
                'childTag': '1' if s.child else '0', 'tongTag': '1' if r.get('tong') else '0',
                'classId': s.classid})
    return out


def hint_rows():
    """Up to eight related symptoms per symptom: those sharing rule groups most often."""
    co = {}
    for s in SYNS:
        names = [t[0] for g in s.groups for t in g[3]]
        ss = [BYNAME[n] for n in names if n in BYNAME and BYNAME[n].classid == '0']
        for a in ss:
            for b in ss:
                if a is not b and (b.gender == '3' or b.gender == a.gender):
                    co.setdefault(a.id, {}).setdefault(b.id, [0, b])
                    co[a.id][b.id][0] += 1
    rows = []
    for s in SYMS:
        if s.id not in co:
            continue
        best = sorted(co[s.id].values(), key=lambda v: (-v[0], v[1].id))[:8]
        rows.append({'fid': s.id, 'tag': 0, 'title': '相关症状', 'symId': 0})
        for _, b in best:
            rows.append({'fid': s.id, 'tag': 1, 'sym': b, 'name': b.name})
    return rows


def main():
    check = '--check' in sys.argv
    load_symptoms()
    load_materia()
    load_notes()
    load_formula_adjust()
    load_sbf()
    load_sym_acu()
    load_diagnoses()
    load_syndromes()
    resolve_merges()
    load_options()

    syn_rows, synpre_rows, adj_rows, acu_rows, grp_rows = [], [], [], [], []
    records = []
    for s in SYNS:
        r = rules(s)
        if not s.tre:
            err('%s: no treatment principle' % s.name)
        if not s.card:
            err('%s: no cardinal symptoms' % s.name)
        acu_pts = [p for p in (point(n) for n in s.acu) if p]
        row = {'ID': s.id, 'Name': s.target.name if s.merged else s.name, 'Dep1': s.dep1,
               'Dep2': s.dep2, 'HintContent': '', 'NegativeSymIdStr': '', 'ModPreIdStr': '',
               'Tre': s.tre, 'Pre': pre_json(s), 'AcuId': s.id if acu_pts else 0,
               'reference': s.reference, 'IsOpen': 0 if s.merged else 1}
        row.update(r)
        syn_rows.append(row)
        if s.merged:
            # Formulas, adjustments and points stay reachable under the old id.
            for name in (s.pre + s.ref_pre)[:6]:
                fid = resolve('6', name)
                if fid:
                    synpre_rows.append({'synid': s.id, 'preid': fid,
                                        'prename': std_name('6', fid) or name})
            adj_rows += adjust_rows(s)
            continue
        rec = dict(r)
        rec.update({'ID': s.id, 'OR': r['[OR]'], 'Dep1': s.dep1, 'Dep2': s.dep2, 'Name': s.name})
        records.append(rec)
        seen = set()
        for name in (s.pre + s.ref_pre):
            fid = resolve('6', name)
            if fid and fid not in seen and len(seen) < 6:
                seen.add(fid)
                synpre_rows.append({'synid': s.id, 'preid': fid,
                                    'prename': std_name('6', fid) or name})
        adj_rows += adjust_rows(s)
        # Points for every main symptom of the syndrome: its own points, then the
        # points that the symptom calls for, twelve at most.
        for _, _, names in s.card:
            for n in names:
                sym = BYNAME.get(n)
                if sym is None or sym.classid not in ('0', '8'):
                    continue
                pts = list(acu_pts)
                for pn in SYM_ACU.get(n, []):
                    p = point(pn)
                    if p and p not in pts:
                        pts.append(p)
                for pid, pname in pts[:12]:
                    acu_rows.append({'synId': s.id, 'symid': sym.id, 'acuId': pid,
                                     'acuName': pname})
        grp_rows += herb_groups(s, acu_pts)
    for k, g in enumerate(grp_rows, start=1):
        g['id'] = k

    # Textbook cases through the port of the scoring, for tuning.
    case_report = run_cases(records)

    opt_rows = [option_cells(r) for r in OPTION_ROWS]
    sub_rows = [option_cells(r) for r in SUB_ROWS] + [option_cells(r) for r in hint_rows()]

    for w in WARN:
        print('warning:', w)
    for t, label in (('6', 'formulas'), ('5', 'herbs'), ('4', 'points')):
        if MISSING[t] and MAT_PRESENT:
            print('unresolved %s (%d): %s' % (label, len(MISSING[t]), ' '.join(sorted(MISSING[t]))))
    print(case_report)
    if ERRORS:
        for e in ERRORS:
            print('error:', e)
        return 1
    print('symptom ids %d, alias rows %d, syndromes %d, diagnoses %d' % (
        len(SYMS), len(alias_rows()), len(SYNS), len(DIAG)))
    if check:
        return 0
    write_tsv('parts/aliases.diagnostics.tsv', ALIAS_COLS, alias_rows())
    write_tsv('ai_tcm.syn.tsv', ['ID', 'Name', '[OR]', 'Weight', 'SymIdStr',
                                 'DifferentialDiagnosisIdStr', 'CardinalSymptomIdStr',
                                 'SymModIdStr', 'Dep1', 'Dep2', 'HintContent', 'NegativeSymIdStr',
                                 'DecWeightSymIdStr', 'MatchModFlag', 'ModPreIdStr', 'Tre', 'Pre',
                                 'AcuId', 'reference', 'IsOpen'], syn_rows)
    write_tsv('ai_tcm.syn_pre.tsv', ['synid', 'preid', 'prename'], synpre_rows)
    # Source and precautions of every formula, for the knowledge pages (site.*: no table loads it).
    note_rows = []
    for name in sorted(set(NOTES) | set(REMARK)):
        fid = resolve('6', name)
        if fid is not None:
            note_rows.append({'preid': fid, 'name': std_name('6', fid) or name,
                              'source': REMARK.get(name, ''), 'taboo': NOTES.get(name, '')})
    write_tsv('site.formula_notes.tsv', ['preid', 'name', 'source', 'taboo'],
              sorted(note_rows, key=lambda r: int(r['preid'])))
    write_tsv('ai_tcm.pre_adjust.tsv', ['synId', 'Type', 'symid', 'symName', 'herIds', 'preId',
                                        'preName', 'delHerb'], adj_rows)
    write_tsv('ai_tcm.pre_herb_grp.tsv', ['id', 'symId', 'type', 'symLen', 'syn', 'pre', 'preSub',
                                          'herIds', 'herIdsSub', 'ids', 'idsNum', 'PreGrpNum',
                                          'author', 'acuIds', 'acuUseway'], grp_rows)
    write_tsv('loc.symptom_acu.tsv', ['synId', 'symid', 'acuId', 'acuName'], acu_rows)
    write_tsv('loc.symptom_option.tsv', OPT_COLS, opt_rows)
    write_tsv('loc.symptom_option_sub.tsv', SUB_COLS, sub_rows)
    IDS.save(LIVE)
    print('written')
    return 0


def herb_groups(s, acu_pts):
    """Herb groups offered for the syndrome's main symptoms (types 8, 9 and 10).

    Type 8 asks for the syndrome's core picture, type 9 for part of it; type 10
    offers the third formula without sub-formula and points.
    """
    if not s.pre:
        return []
    f1 = resolve('6', s.pre[0])
    if f1 is None:
        return []
    f2 = resolve('6', s.pre[1]) if len(s.pre) > 1 else None
    f3 = resolve('6', s.pre[2]) if len(s.pre) > 2 else None
    h1 = formula_herbs(f1)
    h2 = formula_herbs(f2) if f2 else []
    if h2 and sbf_pairs(item_ids(h1 + h2)) - sbf_pairs(item_ids(h1)) - sbf_pairs(item_ids(h2)):
        # The two tabs can be combined into one prescription: never offer a pair.
        f2, h2 = None, []
    if not h1:
        return []
    core = s.groups[0][3] if s.groups else []
    rest = [t for g in s.groups[1:] for t in g[3]]
    core_ids = [pad(BYNAME[t[0]].id) for t in core if t[0] in BYNAME]
    rest_ids = [pad(BYNAME[t[0]].id) for t in rest if t[0] in BYNAME]
    if not core_ids:
        return []
    need_core = min(2, len(core_ids))
    acu_text = '|'.join('%s,%s' % p for p in acu_pts)
    acu_use = '每日1次，留针30分钟，10次为一疗程' if acu_pts else ''
    author = s.reference.split('·')[0] if s.reference else ''
    out = []
    mains = []
    for _, _, names in s.card:
        for n in names:
            sym = BYNAME.get(n)
            if sym and sym.classid == '0' and sym.id not in mains:
                mains.append(sym.id)
    for m in mains[:3]:
        def grp(t, ids, nums, pre, herbs, sub, subherbs, acu, use):
            return {'symId': m, 'type': t, 'symLen': sum(nums) * 10 + len(ids),
                    'syn': s.name, 'pre': std_name('6', pre), 'preSub': std_name('6', sub) if sub else '',
                    'herIds': '|'.join(herbs), 'herIdsSub': '|'.join(subherbs),
                    'ids': ','.join('(' + '-'.join(g) + ')' for g in ids),
                    'idsNum': ','.join(str(n) for n in nums), 'PreGrpNum': 1, 'author': author,
                    'acuIds': acu, 'acuUseway': use}
        ids8 = [core_ids, rest_ids] if rest_ids else [core_ids]
        nums8 = [need_core, 2] if rest_ids else [need_core]
        out.append(grp(8, ids8, nums8, f1, h1, f2, h2, acu_text, acu_use))
        ids9 = [core_ids, rest_ids] if rest_ids else [core_ids]
        nums9 = [1, 1] if rest_ids else [1]
        out.append(grp(9, ids9, nums9, f1, h1, f2, h2, acu_text, acu_use))
        if f3:
            h3 = formula_herbs(f3)
            if h3:
                out.append(grp(10, ids9, nums9, f3, h3, None, [], '', ''))
    return out


def run_cases(records):
    path = os.path.join(KNOW, 'cases.tsv')
    if not os.path.exists(path):
        return 'no cases.tsv'
    names = {s.name: s for s in SYNS}
    top1 = top3 = total = free3 = 0
    lines = []
    with open(path, encoding='utf-8') as f:
        head = None
        for no, line in enumerate(f, start=1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            cells = line.split('\t')
            if head is None:
                head = cells
                continue
            row = dict(zip(head, cells))
            where = 'cases.tsv:%d' % no
            codes = []
            for n in row['symptoms'].split('，'):
                codes += codes_of(n.strip(), where)
            main = row.get('main', '').strip()
            chief = ''
            if main:
                c = codes_of(main, where)
                if main not in [n.strip() for n in row['symptoms'].split('，')]:
                    err('%s: main symptom %s is not among the symptoms' % (where, main))
                chief = c[0] if c else ''
            if row['syndrome'] not in names:
                err('%s: unknown syndrome %s' % (where, row['syndrome']))
                continue
            res = diag_score.diagnose(records, codes, row['sex'] == '男', int(row['age']), chief)
            got = [r[0]['Name'] for r in res]
            free = [r[0]['Name'] for r in diag_score.diagnose(records, codes, row['sex'] == '男',
                                                             int(row['age']), '')]
            if row['syndrome'] in free[:3]:
                free3 += 1
            else:
                lines.append('  without main symptom %s %s: %s' % (row['id'], row['syndrome'],
                                                                  ' / '.join(free)))
            total += 1
            if got[:1] == [row['syndrome']]:
                top1 += 1
            if row['syndrome'] in got[:3]:
                top3 += 1
            else:
                lines.append('  miss %s %s: %s' % (row['id'], row['syndrome'],
                                                  ' / '.join('%s %d' % (r[0]['Name'], r[1]) for r in res)))
    return '\n'.join(['textbook cases (port): %d/%d top-1, %d/%d top-3; without main symptom '
                       '%d/%d top-3' % (top1, total, top3, total, free3, total)]
                     + lines)


if __name__ == '__main__':
    sys.exit(main())
