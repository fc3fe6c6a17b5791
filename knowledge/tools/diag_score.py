#!/usr/bin/env python3
"""Syndrome scoring as the engine does it, for tuning the diagnostics data.

A plain port of the rule evaluation (group rating, cardinal rule, combination
rules) so the build can rank the textbook cases without the C++ engine.
The C++ test over cases.tsv stays the authority.
"""

GROUP_CHARS = '123456789abcdef'


def _combo_alternatives(text):
    alts = []
    if not text:
        return alts
    for alt in text.split('&'):
        if alt == '':
            break
        groups = []
        for g in alt.split('-')[:10]:
            if len(g) < 3:
                continue
            n = int(g[0])
            s = int(g[1:3])
            ids = [g[i:i + 5] for i in range(3, len(g), 5)]
            groups.append((n, s, ids))
        alts.append(groups)
    return alts


def _alt_score(groups, codes):
    total = 0
    for n, s, ids in groups:
        hits = sum(1 for i in ids if i in codes)
        if n > 0:
            if hits < n or hits == 0:
                return 0
            total += s
        elif hits >= 1:
            total += s
    return total


def _sum_rule(text, codes):
    return sum(_alt_score(a, codes) for a in _combo_alternatives(text))


def _best_rule(text, codes, flags=''):
    best = 0
    flag = -1
    for p, a in enumerate(_combo_alternatives(text), start=1):
        sc = _alt_score(a, codes)
        if sc > best:
            best = sc
            if flags and p <= 15 and len(flags) >= p:
                flag = int(flags[p - 1])
    return best, flag


def _cardinal_groups(text):
    out = []
    if not text:
        return out
    for g in text.split('-')[:5]:
        if len(g) < 3:
            continue
        out.append((int(g[0]), int(g[1:3]), [g[i:i + 5] for i in range(3, len(g), 5)]))
    return out


def _items(sym):
    items = []
    for it in sym.split('-'):
        if len(it) == 10:
            items.append(it)
    return items


def _must_ok(items, g, codes):
    start = None
    for k, it in enumerate(items):
        if it[0] == g and it[1] == '1':
            start = k
            break
    if start is None:
        return True
    nxt = GROUP_CHARS[GROUP_CHARS.index(g) + 1] if g != 'f' else None
    end = len(items)
    if nxt:
        for k, it in enumerate(items):
            if it[0] == nxt and it[1] == '1':
                end = k
                break
    c = items[start][2]
    if not c.isdigit() or c == '0':
        return True
    stretch = items[start:end]
    if c == '9':
        return all(it[5:10] in codes for it in stretch)
    counted = sum(1 for it in stretch if it[5:10] in codes and it[2] == c)
    return counted >= int(c)


def group_rating(rec, codes_list, chief):
    orv, wt = rec['OR'], rec['Weight']
    items = _items(rec['SymIdStr'])
    codes = set(codes_list)
    n = min(len(orv), 15)
    orr, rate = [0] * 16, [0] * 16
    try:
        for i in range(1, n + 1):
            orr[i] = int(orv[i - 1])
            rate[i] = int(wt[2 * i - 2:2 * i])
    except ValueError:
        return 0, 0
    hits = [0] * 16
    dis = [False] * 16
    adds = 0
    for s in codes_list:
        it = next((x for x in items if x[5:10] == s), None)
        if it is None:
            continue
        if it[0] not in GROUP_CHARS:
            continue
        g = GROUP_CHARS.index(it[0]) + 1
        if it[3].isdigit():
            adds += int(it[3])
        if not dis[g]:
            hits[g] += 1
            if not _must_ok(items, it[0], codes):
                dis[g] = True
        if s in chief and orr[g] > 0:
            q = rate[g] // orr[g]
            if q >= 8:
                adds += int(q * 0.2 + 0.5)
    weight = count = valid = full = 0
    for g in range(1, 16):
        if orr[g] > 0 and not dis[g]:
            valid += 1
            count += hits[g]
            if hits[g] >= orr[g]:
                weight += rate[g]
                full += 1
            else:
                weight += (rate[g] // orr[g]) * hits[g]
    weight += adds
    if valid > 4 and valid == full:
        weight += 50
    return weight, count


def score_all(records, codes_list, count_lmt=4, pre_lmt=20, deps=None, chief=()):
    chief = [c.zfill(5) for c in chief]
    out = []
    for rec in records:
        if not rec['ID'] or len(rec['SymIdStr']) < 10:
            continue
        if deps is not None:
            d2 = [d for d in rec.get('Dep2', '').split(',') if d]
            if rec.get('Dep1') not in deps and not any(d in deps for d in d2):
                continue
        card = _cardinal_groups(rec.get('CardinalSymptomIdStr', ''))
        if chief:
            if not card or not any(n > 0 and any(c in ids for c in chief) for n, _, ids in card):
                continue
        codes = set(codes_list)
        dec_w = _sum_rule(rec.get('DecWeightSymIdStr', ''), codes)
        dec_r, _ = _best_rule(rec.get('DifferentialDiagnosisIdStr', ''), codes)
        mod, flag = _best_rule(rec.get('SymModIdStr', ''), codes, rec.get('MatchModFlag', ''))
        w, cnt = group_rating(rec, codes_list, chief)
        w = w + mod - dec_r - dec_w
        if w < pre_lmt:
            continue
        if card:
            ok = all(sum(1 for i in ids if i in codes) >= n for n, _, ids in card if n > 0)
            if not ok:
                w -= sum(d for _, d, _ in card)
                if w < pre_lmt:
                    continue
        if w > 0:
            if flag == 1:
                w = 150
            pos = 0
            while pos < len(out) and (out[pos][1] > w or (out[pos][1] == w and out[pos][2] > cnt)):
                pos += 1
            out.insert(pos, (rec, w, cnt))
    return out[:count_lmt]


MALE_DEPS = '16,7,10,13,6,5,4,14,15,17,18,12,11,9,2,1,19,21,20,8,33,34,35,36,37,38,39,40,41,42'
FEMALE_DEPS = '16,7,10,13,6,5,4,3,14,17,18,12,11,9,2,1,19,21,20,8,33,34,35,36,37,38,39,40,41,42'


def age_code(age):
    if age < 6:
        return '01292'
    if age <= 13:
        return '01293'
    if age <= 44:
        return '01084'
    if age <= 59:
        return '00990'
    return '00997'


def diagnose(records, codes, male, age, chief=''):
    """The diagnosis run: codes plus sex and age codes, four candidates, floor 20."""
    codes = list(dict.fromkeys(codes))
    codes.append('01294' if male else '01295')
    deps = set((MALE_DEPS if male else FEMALE_DEPS).split(','))
    ac = age_code(age)
    if ac:
        codes.append(ac)
    res = score_all(records, codes, 4, 20, deps, [chief] if chief else [])
    if not res and chief:
        return score_all(records, codes, 4, 20, deps, [])
    if res and res[0][1] >= 100:
        res = [r for r in res if r[1] > 30]
    return res
