#include "consult/core/herb_groups.h"

#include "data/db/dmserver.h"
#include "engine/diagnosis_run.h"

#include <QLoggingCategory>
#include <QSet>
#include <QSqlQuery>

Q_LOGGING_CATEGORY(lcHerbGrp, "hengsu.consult.herbgroups")

namespace hs::consult {

namespace {

QString cutBracket(const QString &name)
{
    return QString::fromStdString(diagnosis::CutBracket(name.toStdString()));
}

} // namespace

bool ChkIds(const QString &ids, const QString &idsNum, const QString &codeText, bool *ok)
{
    if (ok)
        *ok = true;
    if (ids.trimmed().isEmpty())
        return true;
    const QSet<QString> codes = [&] {
        QSet<QString> s;
        for (const QString &c : codeText.split(QLatin1Char(','), Qt::SkipEmptyParts))
            s.insert(c.trimmed());
        return s;
    }();
    const QStringList groups = ids.split(QLatin1Char(','));
    const QStringList counts = idsNum.split(QLatin1Char(','));
    bool holds = true;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        int need = 0;
        if (g < counts.size() && !counts[g].trimmed().isEmpty()) {
            bool isNumber = false;
            need = counts[g].trimmed().toInt(&isNumber);
            if (!isNumber) {
                if (ok)
                    *ok = false;
                return false;
            }
        }
        QString group = groups[g].trimmed();
        if (group.contains(QLatin1Char('(')))
            group = group.mid(1, group.size() - 2);
        int found = 0;
        for (const QString &part : group.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
            if (codes.contains(part.trimmed()))
                ++found;
        }
        if (found < need)
            holds = false;
    }
    return holds;
}

QString RebuildHerbList(const QString &herIds, int *count, bool *ok)
{
    if (ok)
        *ok = true;
    QStringList out;
    for (const QString &entry : herIds.split(QLatin1Char('|'))) {
        const QStringList f = entry.split(QLatin1Char(','));
        if (f.isEmpty() || f[0].trimmed().isEmpty())
            continue;
        if (f.size() < 4) {
            if (ok)
                *ok = false;
            continue;
        }
        out << f.mid(0, 4).join(QLatin1Char(','));
    }
    if (count)
        *count = static_cast<int>(out.size());
    return out.join(QLatin1Char('|'));
}

HerbGroupPick PickHerbGroups(const QList<HerbGrpRow> &rows, const QString &codeText)
{
    HerbGroupPick pick;
    int used8 = 0, used9 = 0, used10 = 0;
    for (const HerbGrpRow &row : rows) {
        int *used = nullptr;
        int quota = 0;
        int tag = 0;
        switch (row.type) {
        case 8: used = &used8; quota = 1; tag = 1; break;
        case 9: used = &used9; quota = 3; tag = 2; break;
        case 10: used = &used10; quota = 2; tag = 3; break;
        default: continue;
        }
        if (*used >= quota)
            continue;
        bool ok = true;
        if (!ChkIds(row.ids, row.idsNum, codeText, &ok)) {
            if (!ok)
                pick.faults << QStringLiteral("组方【%1】的症状数量不是数字").arg(row.pre);
            continue;
        }
        OfferedGroup g;
        g.tag = tag;
        int herCount = 0;
        bool herOk = true;
        g.herIds = RebuildHerbList(row.herIds, &herCount, &herOk);
        int subCount = 0;
        bool subOk = true;
        if (row.type != 10)
            g.herIdsSub = RebuildHerbList(row.herIdsSub, &subCount, &subOk);
        if (!herOk || !subOk) {
            pick.faults << QStringLiteral("组方【%1】的药物不完整").arg(row.pre);
            continue;
        }
        g.synId = row.id;
        g.synName = row.syn;
        g.preName = cutBracket(row.pre) + QStringLiteral(" %1味").arg(herCount);
        if (row.type != 10)
            g.preSubName = cutBracket(row.preSub) + QStringLiteral("%1味").arg(subCount);
        if (row.type == 8)
            g.hint = QStringLiteral("推荐");
        g.author = row.author;
        if (row.type != 10) {
            g.preGrpId = row.preGrpNum.trimmed().toInt() >= 1 ? row.id.toInt() : 0;
            g.acuIds = row.acuIds;
            g.acuUseway = row.acuUseway;
        }
        // The same group listed under two types (推荐 and again) is offered once.
        bool twice = false;
        for (const OfferedGroup &o : std::as_const(pick.groups)) {
            twice = twice
                || (o.synName == g.synName && o.preName == g.preName && o.herIds == g.herIds
                    && o.preSubName == g.preSubName && o.herIdsSub == g.herIdsSub);
        }
        if (twice)
            continue;
        pick.groups << g;
        ++*used;
    }
    TellApart(pick.groups);
    return pick;
}

namespace {

QStringList herbNames(const QString &herIds)
{
    QStringList names;
    for (const QString &entry : herIds.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QStringList f = entry.split(QLatin1Char(','));
        if (f.size() >= 2)
            names << f[1].trimmed();
    }
    return names;
}

} // namespace

void TellApart(QList<OfferedGroup> &groups)
{
    QStringList apart(groups.size());
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const OfferedGroup &g = groups[i];
        bool named = false;       // another group has this name
        bool otherSyn = false;    // ... of another syndrome
        QStringList more, fewer;  // herbs against the groups of this name and syndrome
        const QStringList mine = herbNames(g.herIds);
        for (qsizetype j = 0; j < groups.size(); ++j) {
            if (i == j || groups[j].preName != g.preName)
                continue;
            named = true;
            if (groups[j].synName != g.synName) {
                otherSyn = true;
                continue;
            }
            const QStringList theirs = herbNames(groups[j].herIds);
            for (const QString &h : mine) {
                if (!theirs.contains(h) && !more.contains(h))
                    more << h;
            }
            for (const QString &h : theirs) {
                if (!mine.contains(h) && !fewer.contains(h))
                    fewer << h;
            }
        }
        if (!named)
            continue;
        QStringList parts;
        if (otherSyn && !g.synName.isEmpty())
            parts << g.synName;
        if (!more.isEmpty())
            parts << QStringLiteral("有") + more.join(QStringLiteral("、"));
        if (!fewer.isEmpty())
            parts << QStringLiteral("无") + fewer.join(QStringLiteral("、"));
        if (parts.isEmpty() && !g.preSubName.isEmpty())
            parts << QStringLiteral("配") + g.preSubName;
        apart[i] = parts.join(QLatin1Char(' '));
    }
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (!apart[i].isEmpty())
            groups[i].hint = groups[i].hint.isEmpty() ? apart[i] : groups[i].hint + QLatin1Char(' ') + apart[i];
    }
}

QList<HerbGrpRow> HerbGroupSource::Rows(const QString &mainId, bool *ok)
{
    if (ok)
        *ok = true;
    const QString key = mainId.trimmed();
    if (const auto it = m_cache.constFind(key); it != m_cache.constEnd())
        return *it;
    bool isNumber = false;
    const int m = key.toInt(&isNumber);
    if (!isNumber || !m_db)
        return {};
    SqlStatement stmt(QStringLiteral(
        "SELECT id, symId, type, syn, pre, preSub, herIds, herIdsSub, ids, idsNum, PreGrpNum, "
        "author, acuIds, acuUseway FROM ai_tcm.pre_herb_grp WHERE symId = :symId AND type >= 8 "
        "ORDER BY symLen DESC"));
    stmt.bind(QStringLiteral(":symId"), m);
    QSqlQuery *q = m_db->getDBAPIPreHerbGrp(stmt, m);
    if (!q) {
        qCWarning(lcHerbGrp) << "herb group query failed for main symptom" << m;
        if (ok)
            *ok = false;
        return {};
    }
    QList<HerbGrpRow> rows;
    if (q->isActive()) {
        while (q->next()) {
            HerbGrpRow r;
            r.id = q->value(0).toString();
            r.symId = q->value(1).toString();
            r.type = q->value(2).toInt();
            r.syn = q->value(3).toString();
            r.pre = q->value(4).toString();
            r.preSub = q->value(5).toString();
            r.herIds = q->value(6).toString();
            r.herIdsSub = q->value(7).toString();
            r.ids = q->value(8).toString();
            r.idsNum = q->value(9).toString();
            r.preGrpNum = q->value(10).toString();
            r.author = q->value(11).toString();
            r.acuIds = q->value(12).toString();
            r.acuUseway = q->value(13).toString();
            rows << r;
        }
    }
    m_cache.insert(key, rows);
    return rows;
}

HerbGroupPick HerbGroupSource::GetHerbGrp(const QString &mainId, const QString &codeText)
{
    if (mainId.trimmed().isEmpty())
        return {};
    return PickHerbGroups(Rows(mainId), codeText);
}

} // namespace hs::consult
