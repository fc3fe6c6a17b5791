#include "data/schema/knowledge_import.h"

#include "data/log/log_categories.h"
#include "data/db/install_key.h"
#include "data/schema/knowledge_file.h"
#include "data/db/place_db.h"
#include "data/schema/schema_info.h"
#include "data/text/cipher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace hs {

namespace {

// Clinic tables a knowledge folder may fill, and the column that scopes
// their rows to the template clinic.
const QHash<QString, QString> &templateTables()
{
    static const QHash<QString, QString> tables = {
        { QStringLiteral("shop"), QStringLiteral("id") },
        { QStringLiteral("herb_shop"), QStringLiteral("shopid") },
        { QStringLiteral("ope_shop"), QStringLiteral("shopid") },
    };
    return tables;
}

// A table's rows, converted and ready to insert.
struct PreparedTable
{
    QString table;
    QString file;
    QStringList columns; // quoted for the backend
    QList<QVariantList> rows;
    QString deleteSql;
    QVariantList deleteValues;
    QString identityColumn; // written explicitly; its numbering must move past it
};

bool convertCell(const ColumnInfo &column, const QString &cell, bool cipher, const Cipher &key,
    QVariant *out, QString *why)
{
    switch (column.kind) {
    case ColumnInfo::Kind::Integer: {
        const QString t = cell.trimmed();
        if (t.isEmpty()) {
            *out = QVariant(QMetaType::fromType<qlonglong>());
            return true;
        }
        bool ok = false;
        const qlonglong v = t.toLongLong(&ok);
        if (!ok) {
            *why = QStringLiteral("'%1' is not a whole number").arg(cell);
            return false;
        }
        *out = v;
        return true;
    }
    case ColumnInfo::Kind::Decimal: {
        const QString t = cell.trimmed();
        if (t.isEmpty()) {
            *out = QVariant(QMetaType::fromType<double>());
            return true;
        }
        bool ok = false;
        t.toDouble(&ok);
        if (!ok) {
            *why = QStringLiteral("'%1' is not a number").arg(cell);
            return false;
        }
        // Bound as text so the decimal column gets the digits as written.
        *out = t;
        return true;
    }
    case ColumnInfo::Kind::DateTime: {
        const QString t = cell.trimmed();
        if (t.isEmpty()) {
            *out = QVariant(QMetaType::fromType<QDateTime>());
            return true;
        }
        QDateTime at = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (!at.isValid())
            at = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!at.isValid())
            at = QDateTime(QDate::fromString(t, Qt::ISODate), QTime(0, 0));
        if (!at.isValid()) {
            *why = QStringLiteral("'%1' is not a date (yyyy-MM-dd[Thh:mm:ss])").arg(cell);
            return false;
        }
        *out = at;
        return true;
    }
    case ColumnInfo::Kind::Text: {
        QString text = cipher ? key.EnCrypt(cell) : cell;
        if (text.isNull()) // an empty cell is an empty text, never NULL
            text = QString(QLatin1String(""));
        *out = text;
        return true;
    }
    case ColumnInfo::Kind::Binary:
    case ColumnInfo::Kind::Other:
        break;
    }
    *why = QStringLiteral("columns of this kind cannot be loaded from text files");
    return false;
}

bool prepareTable(PlaceDb &db, const KnowledgeFile &file, const QString &table, const Cipher &key,
    PreparedTable *out, QString *error)
{
    const QString place = db.place();
    QString err;
    const QList<ColumnInfo> columns = tableColumns(db, table, &err);
    if (columns.isEmpty()) {
        *error = QStringLiteral("%1: %2").arg(file.path, err);
        return false;
    }
    QHash<QString, int> byName;
    for (int i = 0; i < columns.size(); ++i)
        byName.insert(columns[i].name.toLower(), i);

    const bool clinicTable = place == QLatin1String("tcm");
    const QString scopeColumn = clinicTable ? templateTables().value(table.toLower()) : QString();

    // Which file column feeds which table column; -1 drops the file column.
    QList<int> target;
    for (const QString &name : file.header) {
        // Reserved names may be written bracketed, as statements write them ("[OR]").
        const QString bare = name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']'))
            ? name.mid(1, name.size() - 2)
            : name;
        const auto it = byName.constFind(bare.toLower());
        if (it == byName.constEnd()) {
            *error = QStringLiteral("%1: column '%2' is not a column of %3.%4")
                         .arg(file.path, name, place, table);
            return false;
        }
        const ColumnInfo &c = columns[*it];
        // Row numbers of clinic tables belong to the database (other clinics'
        // rows share them); only the clinic id itself is written as given.
        if (clinicTable && c.identity && c.name.toLower() != scopeColumn) {
            target.append(-1);
            continue;
        }
        target.append(*it);
    }
    const int scopeIndex
        = scopeColumn.isEmpty() ? -1 : int(target.indexOf(byName.value(scopeColumn)));

    out->table = table;
    out->file = file.path;
    out->columns.clear();
    QList<int> used;
    for (int i = 0; i < target.size(); ++i) {
        if (target[i] < 0)
            continue;
        used.append(i);
        out->columns.append(db.quote(columns[target[i]].name));
    }
    if (!scopeColumn.isEmpty() && scopeIndex < 0)
        out->columns.append(db.quote(columns[byName.value(scopeColumn)].name));

    for (int r = 0; r < file.rows.size(); ++r) {
        const QStringList &cells = file.rows[r];
        QVariantList values;
        values.reserve(out->columns.size());
        for (int i : used) {
            const ColumnInfo &c = columns[target[i]];
            QVariant v;
            QString why;
            if (!convertCell(c, cells[i], isCipherColumn(place, table, c.name), key, &v, &why)) {
                *error = QStringLiteral("%1:%2: column %3: %4")
                             .arg(file.path)
                             .arg(file.lines[r])
                             .arg(file.header[i], why);
                return false;
            }
            if (i == scopeIndex) {
                if (v.isNull())
                    v = kTemplateShopId;
                if (v.toLongLong() != kTemplateShopId) {
                    *error = QStringLiteral("%1:%2: column %3: knowledge files hold only the "
                                            "template clinic's rows (%4)")
                                 .arg(file.path)
                                 .arg(file.lines[r])
                                 .arg(file.header[i])
                                 .arg(kTemplateShopId);
                    return false;
                }
            } else if (v.isNull() && c.notNull) {
                *error = QStringLiteral("%1:%2: column %3 may not be empty")
                             .arg(file.path)
                             .arg(file.lines[r])
                             .arg(file.header[i]);
                return false;
            }
            values.append(v);
        }
        if (!scopeColumn.isEmpty() && scopeIndex < 0)
            values.append(kTemplateShopId);
        out->rows.append(values);
    }

    if (scopeColumn.isEmpty()) {
        out->deleteSql = QStringLiteral("DELETE FROM %1").arg(db.quote(table));
    } else {
        const ColumnInfo &scope = columns[byName.value(scopeColumn)];
        out->deleteSql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                             .arg(db.quote(table), db.quote(scope.name));
        out->deleteValues = { kTemplateShopId };
        if (scope.identity)
            out->identityColumn = scope.name;
    }
    return true;
}

bool insertRows(PlaceDb &db, const PreparedTable &t, QString *error)
{
    if (!db.exec(t.deleteSql, t.deleteValues, error))
        return false;
    if (t.rows.isEmpty() || t.columns.isEmpty())
        return true;
    // Several rows per statement: far fewer round trips to a server.
    const int perStatement = qMax(1, 900 / int(t.columns.size()));
    const QString rowMarks = QStringLiteral("(%1)").arg(
        QStringList(t.columns.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                             .arg(db.quote(t.table), t.columns.join(QLatin1Char(',')));
    QSqlQuery q(db.db());
    int preparedFor = 0;
    for (qsizetype start = 0; start < t.rows.size(); start += perStatement) {
        const int n = int(qMin<qsizetype>(perStatement, t.rows.size() - start));
        if (n != preparedFor) {
            if (!q.prepare(head + QStringList(n, rowMarks).join(QLatin1Char(',')))) {
                *error = QStringLiteral("%1: %2").arg(t.file, q.lastError().text());
                return false;
            }
            preparedFor = n;
        }
        for (int r = 0; r < n; ++r) {
            for (const QVariant &v : t.rows[start + r])
                q.addBindValue(v);
        }
        if (!q.exec()) {
            *error = QStringLiteral("%1: rows %2 to %3: %4")
                         .arg(t.file)
                         .arg(start + 1)
                         .arg(start + n)
                         .arg(q.lastError().text());
            return false;
        }
    }
    q.finish();
    if (!t.identityColumn.isEmpty() && db.isPostgres()) {
        // Explicit row numbers do not move the server's numbering; without this
        // the next clinic to sign up would be given one of them again.
        const QString sql = QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), "
                                           "COALESCE((SELECT MAX(%1) FROM %2), 0) + 1, false)")
                                .arg(db.quote(t.identityColumn), db.quote(t.table));
        if (!db.exec(sql, { db.quote(t.table), t.identityColumn }, error))
            return false;
    }
    return true;
}

} // namespace

int KnowledgeImportResult::totalRows() const
{
    int n = 0;
    for (const auto &t : tables)
        n += t.rows;
    return n;
}

bool isCipherColumn(const QString &place, const QString &table, const QString &column)
{
    static const QStringList local = {
        QStringLiteral("aliases.name2"),
        QStringLiteral("symptom_option.name2"),
        QStringLiteral("symptom_option_sub.name2"),
        QStringLiteral("ope.name2"),
        QStringLiteral("ope.ids"),
        QStringLiteral("pre.herbids"),
    };
    static const QStringList knowledge = { QStringLiteral("pre.herbids") };
    static const QStringList clinic
        = { QStringLiteral("user.pwd"), QStringLiteral("pat.tel"), QStringLiteral("pat.address") };
    const QString key = table.toLower() + QLatin1Char('.') + column.toLower();
    if (place == QLatin1String("loc"))
        return local.contains(key);
    if (place == QLatin1String("ai_tcm"))
        return knowledge.contains(key);
    if (place == QLatin1String("tcm") || PlaceDb::isArchivePlace(place))
        return clinic.contains(key);
    return false;
}

QString defaultKnowledgeDir()
{
    if (QCoreApplication::instance()) {
        const QString beside
            = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("knowledge"));
        if (QFileInfo(beside).isDir())
            return beside;
    }
    const QString source = qEnvironmentVariable("HENGSU_SOURCE_DIR");
    if (!source.isEmpty()) {
        const QString dir = QDir(source).filePath(QStringLiteral("knowledge"));
        if (QFileInfo(dir).isDir())
            return dir;
    }
    return {};
}

KnowledgeImportResult importKnowledge(
    const InstallSettings &settings, const KnowledgeImportOptions &options)
{
    KnowledgeImportResult result;
    const QDir dir(options.dir);
    if (options.dir.isEmpty() || !dir.exists()) {
        result.error = QStringLiteral("knowledge folder %1 does not exist")
                           .arg(QDir::toNativeSeparators(options.dir));
        return result;
    }
    if (const QString why = checkKeyText(settings.keyText); !why.isEmpty()) {
        result.error = QStringLiteral("the installation's key is unusable: ") + why;
        return result;
    }
    const Cipher key(settings.keyText);

    // The clinic data decide whether the settings' key is the right one.
    {
        PlaceDb tcm(settings, QStringLiteral("tcm"));
        if (!tcm.open(PlaceDb::Mode::Existing, &result.error))
            return result;
        switch (compareInstallationKey(tcm, key, &result.error)) {
        case KeyMatch::Matches:
            break;
        case KeyMatch::Differs:
            result.error = QStringLiteral(
                "the key text in db/hengsu.conf is not the key the clinic data were written "
                "with; knowledge ciphered with it would be unreadable. Nothing was loaded.");
            return result;
        case KeyMatch::Unknown:
            if (!storeInstallationKeyCheck(tcm, key, &result.error))
                return result;
            result.notes.append(QStringLiteral("the clinic data held no key check; stored one "
                                               "for the key in db/hengsu.conf"));
            break;
        case KeyMatch::Failed:
            return result;
        }
    }

    // Group the files by place.
    QHash<QString, QList<std::pair<QString, QString>>> byPlace; // place -> (table, path)
    const QStringList names = dir.entryList({ QStringLiteral("*.tsv") }, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QString place;
        QString table;
        if (!KnowledgeFile::parseName(name, &place, &table)
            || !QStringList { QStringLiteral("loc"), QStringLiteral("ai_tcm"),
                QStringLiteral("tcm") }
                    .contains(place)) {
            // Other text files live beside the tables (the development cases,
            // cases.tsv): nothing a person setting up a clinic needs to read.
            qCDebug(lcKnowledge) << "skipped" << name << "(not <loc|ai_tcm|tcm>.<table>.tsv)";
            continue;
        }
        if (place == QLatin1String("tcm") && !templateTables().contains(table.toLower())) {
            result.notes.append(
                QStringLiteral("skipped %1: only the template clinic's shop, herb_shop and "
                               "ope_shop rows come from knowledge files")
                    .arg(name));
            continue;
        }
        byPlace[place].append({ table, dir.filePath(name) });
    }
    const QString sharedPre = dir.filePath(QStringLiteral("ai_tcm.pre.tsv"));
    if (QFileInfo::exists(sharedPre)
        && !QFileInfo::exists(dir.filePath(QStringLiteral("loc.pre.tsv"))))
        byPlace[QStringLiteral("loc")].append({ QStringLiteral("pre"), sharedPre });

    for (const QString &place :
        { QStringLiteral("ai_tcm"), QStringLiteral("loc"), QStringLiteral("tcm") }) {
        if (!options.places.contains(place) || !byPlace.contains(place))
            continue;
        PlaceDb db(settings, place);
        if (!db.open(PlaceDb::Mode::Existing, &result.error))
            return result;
        QString err;
        const QStringList tables = placeTables(db, &err);
        if (!err.isEmpty()) {
            result.error = err;
            return result;
        }
        if (place == QLatin1String("loc")
            && compareInstallationKey(db, key, &err) == KeyMatch::Differs)
            result.notes.append(QStringLiteral(
                "db/loc.db was written with another key; the tables loaded now use the "
                "installation's key, tables without a file keep the old cipher text"));
        QList<PreparedTable> prepared;
        for (const auto &[table, path] : byPlace.value(place)) {
            const auto known = std::find_if(tables.begin(), tables.end(),
                [&](const QString &t) { return t.compare(table, Qt::CaseInsensitive) == 0; });
            if (known == tables.end() || known->startsWith(QLatin1String("hs_"))) {
                result.notes.append(QStringLiteral("skipped %1: %2 has no table %3")
                                        .arg(QFileInfo(path).fileName(), place, table));
                continue;
            }
            KnowledgeFile file;
            if (!file.read(path, &result.error))
                return result;
            PreparedTable t;
            if (!prepareTable(db, file, *known, key, &t, &result.error))
                return result;
            prepared.append(std::move(t));
        }

        QSqlDatabase sql = db.db();
        if (!sql.transaction()) {
            result.error = sql.lastError().text();
            return result;
        }
        bool ok = true;
        for (const PreparedTable &t : prepared) {
            if (!insertRows(db, t, &result.error)) {
                ok = false;
                break;
            }
        }
        if (ok && place == QLatin1String("loc"))
            ok = storeInstallationKeyCheck(db, key, &result.error);
        if (!ok || !sql.commit()) {
            if (ok)
                result.error = sql.lastError().text();
            sql.rollback();
            if (result.error.contains(QLatin1String("locked")))
                result.error += QStringLiteral(" (close hengsu on this workstation and try again)");
            result.error.prepend(place + QStringLiteral(": nothing loaded: "));
            return result;
        }
        for (const PreparedTable &t : prepared)
            result.tables.append({ place, t.table, t.file, int(t.rows.size()) });
    }
    result.ok = true;
    return result;
}

} // namespace hs
