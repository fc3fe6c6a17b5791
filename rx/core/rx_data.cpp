#include "rx/core/rx_data.h"

#include "data/db/dmserver.h"
#include "data/db/sql_dialect.h"
#include "data/text/cipher.h"

#include <QLoggingCategory>
#include <QRegularExpression>

namespace hs::rx {

Q_LOGGING_CATEGORY(lcRxData, "hengsu.rx.data")

RxData::RxData(TDMServer &db, const Cipher &cipher)
    : m_db(db)
    , m_cipher(cipher)
{
}

QString RxData::PlainList(const QString &stored) const
{
    if (stored.isEmpty() || stored.contains(QLatin1Char(',')))
        return stored;
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
    if (!hex.match(stored).hasMatch())
        return stored;
    QString error;
    const QString plain = m_cipher.DeCrypt(stored, &error);
    if (!error.isEmpty())
        qCWarning(lcRxData) << "formula herbs could not be deciphered:" << error;
    return plain;
}

QList<RefFormula> RxData::GetPreBySynId(const QString &synId)
{
    QList<RefFormula> out;
    SqlStatement stmt("SELECT syn_pre.preid, syn_pre.prename, pre.herbIds "
                      "FROM ai_tcm.syn_pre JOIN ai_tcm.pre ON syn_pre.preid = pre.preid "
                      "WHERE syn_pre.synid = :syn LIMIT 6");
    stmt.bind(QStringLiteral("syn"), idValue(synId));
    QSqlQuery *q = m_db.GetDBAPI(stmt);
    while (q && q->next())
        out.append({q->value(0).toString(), q->value(1).toString(),
                    PlainList(q->value(2).toString())});
    return out;
}

QList<AdjustData> RxData::GetAdjust(const QString &synId, int type)
{
    QList<AdjustData> out;
    SqlStatement stmt("SELECT symid, symName, herIds, preId, preName, delHerb "
                      "FROM ai_tcm.pre_adjust WHERE synId = :syn AND Type = :type");
    stmt.bind(QStringLiteral("syn"), idValue(synId)).bind(QStringLiteral("type"), type);
    QSqlQuery *q = m_db.GetDBAPI(stmt);
    while (q && q->next()) {
        out.append({q->value(0).toString(), q->value(1).toString(), q->value(2).toString(),
                    q->value(3).toString(), q->value(4).toString(), q->value(5).toString()});
    }
    return out;
}

QString RxData::GetPreHerbs(const QString &preIds)
{
    const QStringList ids = preIds.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (ids.isEmpty())
        return {};
    QStringList marks;
    for (qsizetype i = 0; i < ids.size(); ++i)
        marks.append(QStringLiteral(":p%1").arg(i));
    const QString where = QStringLiteral(" WHERE preid IN (") + marks.join(QLatin1Char(',')) + u')';
    auto read = [&](bool local) {
        SqlStatement stmt(QStringLiteral("SELECT herbIds FROM ")
                          + (local ? QStringLiteral("pre") : QStringLiteral("ai_tcm.pre")) + where
                          + QStringLiteral(" ORDER BY preid"));
        for (qsizetype i = 0; i < ids.size(); ++i)
            stmt.bind(QStringLiteral("p%1").arg(i), idValue(ids[i].trimmed()));
        QSqlQuery *q = local ? m_db.GetDB_Loc(stmt) : m_db.GetDBAPI(stmt);
        QStringList lists;
        while (q && q->next()) {
            const QString plain = PlainList(q->value(0).toString());
            if (!plain.isEmpty())
                lists.append(plain);
        }
        return lists.join(QLatin1Char('|'));
    };
    const QString local = read(true);
    return local.isEmpty() ? read(false) : local;
}

QList<OpeItem> RxData::GetAcu(const QString &synId, const QString &primaryId)
{
    QList<OpeItem> out;
    if (synId.isEmpty() || synId == QStringLiteral("0") || primaryId.isEmpty())
        return out;
    SqlStatement stmt("SELECT acuId, acuName FROM symptom_acu WHERE synId = :syn AND symid = :sym");
    stmt.bind(QStringLiteral("syn"), idValue(synId)).bind(QStringLiteral("sym"), idValue(primaryId));
    QSqlQuery *q = m_db.GetDB_Loc(stmt);
    while (q && q->next())
        out.append({q->value(0).toString(), q->value(1).toString()});
    return out;
}

QString RxData::GetOpeTree()
{
    QSqlQuery *q = m_db.GetDB_Loc(SqlStatement("SELECT tree FROM tbltree WHERE tblname = 'ope'"));
    if (q && q->next())
        return q->value(0).toString();
    return {};
}

bool RxData::GetOpeSet(const QString &name, OpeSet *set)
{
    SqlStatement stmt("SELECT Id, Ids, useway FROM ope WHERE name2 = :name");
    stmt.bind(QStringLiteral("name"), m_cipher.EnCrypt(name));
    QSqlQuery *q = m_db.GetDB_Loc(stmt);
    if (!q || !q->next())
        return false;
    set->id = q->value(0).toString();
    QString error;
    const QString ids = m_cipher.DeCrypt(q->value(1).toString(), &error);
    if (!error.isEmpty())
        qCWarning(lcRxData) << "treatment set" << set->id << "could not be deciphered:" << error;
    set->items = ParseOpeItems(ids);
    set->useway = q->value(2).toString();
    return true;
}

QString RxData::GetOpeSetName(const QString &id)
{
    SqlStatement stmt("SELECT name2 FROM ope WHERE Id = :id");
    stmt.bind(QStringLiteral("id"), idValue(id));
    QSqlQuery *q = m_db.GetDB_Loc(stmt);
    if (!q || !q->next())
        return {};
    QString error;
    const QString name = m_cipher.DeCrypt(q->value(0).toString(), &error);
    if (!error.isEmpty()) {
        qCWarning(lcRxData) << "treatment set" << id << "name could not be deciphered:" << error;
        return {};
    }
    return name;
}

} // namespace hs::rx
