#pragma once

#include "data/db/install_settings.h"
#include "data/schema/provision.h"
#include "tests/support/pg_test_database.h"
#include "tests/support/temp_program_dir.h"

#include <QMap>
#include <QString>

#include <memory>
#include <string>

namespace hs::test {

// The small knowledge set of these tests.
QString fixtureKnowledgeDir();

// Writes `bytes` to the file `name` in `dir`: its path, or empty when it
// cannot be written.
QString writeFile(const TempProgramDir &dir, const QString &name, const QByteArray &bytes);

// An installation made by provisionInstallation in a temporary program folder,
// on SQLite files or on a throw-away PostgreSQL database.
class ProvisionedInstallation
{
public:
    explicit ProvisionedInstallation(
        InstallSettings::Backend backend, ProvisionOptions options = defaultOptions());

    static ProvisionOptions defaultOptions(); // fixture knowledge, demo clinic

    QString skipReason() const { return m_skipReason; }
    const ProvisionResult &result() const { return m_result; }
    const InstallSettings &settings() const { return m_result.settings; }
    // The settings handed to provisioning (no key yet): for a second init.
    InstallSettings requested() const { return m_requested; }
    const TempProgramDir &dir() const { return m_dir; }

private:
    TempProgramDir m_dir;
    std::unique_ptr<PgTestDatabase> m_pg;
    InstallSettings m_requested;
    ProvisionResult m_result;
    QString m_skipReason;
};

// "place.table" -> "column:kind[:notnull][:pk][:identity], ..." for every
// table of every place of an installation, names in lower case: the shape of
// the schema as the database itself reports it. Archive places are written
// "tcm_<year>".
QMap<QString, QString> describeInstallation(const InstallSettings &settings, QString *error);

std::string str(const QString &text);

} // namespace hs::test
