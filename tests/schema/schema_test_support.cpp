#include "tests/schema/schema_test_support.h"

#include "data/schema/installation.h"
#include "data/db/place_db.h"
#include "data/schema/schema_info.h"

#include <QFile>

namespace hs::test {

QString fixtureKnowledgeDir()
{
    return QStringLiteral(HS_SCHEMA_FIXTURES "/knowledge");
}

QString writeFile(const TempProgramDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

ProvisionOptions ProvisionedInstallation::defaultOptions()
{
    ProvisionOptions o;
    o.knowledgeDir = fixtureKnowledgeDir();
    o.demo = true;
    return o;
}

ProvisionedInstallation::ProvisionedInstallation(
    InstallSettings::Backend backend, ProvisionOptions options)
{
    m_requested.programDir = m_dir.path();
    if (backend == InstallSettings::Backend::Postgres) {
        m_skipReason = PgTestDatabase::skipReason();
        if (!m_skipReason.isEmpty())
            return;
        m_pg = std::make_unique<PgTestDatabase>(QStringList());
        if (!m_pg->isValid()) {
            m_result.error = m_pg->error();
            return;
        }
        m_requested = m_pg->settings(m_dir.path());
        m_requested.keyText.clear();
    }
    m_requested.backend = backend;
    m_result = provisionInstallation(m_requested, options);
}

QMap<QString, QString> describeInstallation(const InstallSettings &settings, QString *error)
{
    QMap<QString, QString> shape;
    QStringList places;
    if (!existingPlaces(settings, &places, error))
        return {};
    for (const QString &place : places) {
        PlaceDb db(settings, place);
        if (!db.open(PlaceDb::Mode::Existing, error))
            return {};
        const QString name = PlaceDb::isArchivePlace(place) ? QStringLiteral("tcm_<year>") : place;
        for (const QString &table : placeTables(db, error)) {
            QStringList columns;
            for (const ColumnInfo &c : tableColumns(db, table, error)) {
                QString d
                    = c.name.toLower() + QLatin1Char(':') + QLatin1String(columnKindName(c.kind));
                if (c.notNull)
                    d += QStringLiteral(":notnull");
                if (c.primaryKey)
                    d += QStringLiteral(":pk");
                if (c.identity)
                    d += QStringLiteral(":identity");
                columns.append(d);
            }
            shape.insert(
                name + QLatin1Char('.') + table.toLower(), columns.join(QStringLiteral(", ")));
        }
    }
    return shape;
}

std::string str(const QString &text)
{
    return text.toStdString();
}

} // namespace hs::test
