#include "consult/core/symptom_options.h"

#include "data/db/dmserver.h"
#include "data/text/cipher.h"

#include <QLoggingCategory>
#include <QSet>
#include <QSqlQuery>

Q_LOGGING_CATEGORY(lcOptions, "hengsu.consult.options")

namespace hs::consult {

namespace {

// Columns: title, symId, gender, name2, mutex, childTag, tongTag, classId.
OptionRows readRows(TDMServer &db, const Cipher &cipher, const SqlStatement &stmt, bool optionsOnly)
{
    OptionRows out;
    QSqlQuery *q = db.GetDB_Loc(stmt);
    if (!q)
        return out;
    out.ok = true;
    while (q->next()) {
        OptionRow r;
        const int symId = q->value(1).toInt();
        if (symId < 0)
            continue;
        r.isTitle = symId == 0;
        if (r.isTitle && optionsOnly)
            continue;
        r.title = q->value(0).toString();
        r.symId = QString::number(symId);
        r.gender = q->value(2).toString().trimmed();
        r.mutex = q->value(4).toString().trimmed();
        r.childTag = q->value(5).toString().trimmed();
        r.tongTag = q->value(6).toString().trimmed();
        r.classId = q->value(7).toString().trimmed();
        if (!r.isTitle) {
            QString error;
            r.name = cipher.DeCrypt(q->value(3).toString(), &error).trimmed();
            if (!error.isEmpty() || r.name.isEmpty()) {
                qCWarning(lcOptions) << "option" << symId << "has a name that does not decipher:" << error;
                ++out.undecipherable;
                continue;
            }
        }
        out.rows << r;
    }
    return out;
}

} // namespace

OptionRows LoadCategoryOptions(TDMServer &db, const Cipher &cipher, const QString &className)
{
    SqlStatement stmt(QStringLiteral(
        "SELECT title, symId, gender, name2, mutex, childTag, tongTag, classId FROM symptom_option "
        "WHERE class = :class ORDER BY aid LIMIT 150"));
    stmt.bind(QStringLiteral(":class"), className);
    return readRows(db, cipher, stmt, false);
}

OptionRows LoadFollowUps(TDMServer &db, const Cipher &cipher, const QString &fid)
{
    SqlStatement stmt(QStringLiteral(
        "SELECT title, symId, gender, name2, mutex, childTag, tongTag, classId FROM symptom_option_sub "
        "WHERE fid = :fid ORDER BY rowid LIMIT 100"));
    stmt.bind(QStringLiteral(":fid"), fid.trimmed().toInt());
    return readRows(db, cipher, stmt, false);
}

OptionRows LoadHintRow(TDMServer &db, const Cipher &cipher, const QString &fid)
{
    SqlStatement stmt(QStringLiteral(
        "SELECT title, symId, gender, name2, mutex, childTag, tongTag, classId FROM symptom_option_sub "
        "WHERE fid = :fid AND tag = 1 AND symId > 0 ORDER BY rowid LIMIT 8"));
    stmt.bind(QStringLiteral(":fid"), fid.trimmed().toInt());
    return readRows(db, cipher, stmt, true);
}

OptionRows LoadTonguePictureOptions(TDMServer &db, const Cipher &cipher)
{
    OptionRows all;
    all.ok = true;
    QSet<QString> seen;
    for (const char *table : {"symptom_option", "symptom_option_sub"}) {
        SqlStatement stmt(QStringLiteral(
            "SELECT title, symId, gender, name2, mutex, childTag, tongTag, classId FROM %1 "
            "WHERE classId = 5 AND tongTag = '1' AND symId > 0").arg(QLatin1String(table)));
        OptionRows part = readRows(db, cipher, stmt, true);
        all.ok = all.ok && part.ok;
        all.undecipherable += part.undecipherable;
        for (const OptionRow &r : part.rows) {
            if (!seen.contains(r.name)) {
                seen.insert(r.name);
                all.rows << r;
            }
        }
    }
    return all;
}

} // namespace hs::consult
