#pragma once

#include "data/db/dmserver.h"
#include "data/db/install_settings.h"
#include "data/schema/provision.h"
#include "tests/support/pg_test_database.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_program_dir.h"

#include <QVariantMap>

#include <memory>
#include <string>

namespace hs::test {

// An installation with the clinic tables (no knowledge, no demo clinic) on
// SQLite files or a throw-away PostgreSQL database, and its data module.
// Clinic 12 has the patients 7 and 8 and the doctor 3; clinic 13 the patient
// 70 and the doctor 4.
class VisitDb
{
public:
    explicit VisitDb(InstallSettings::Backend backend);

    QString skipReason() const { return m_skipReason; }
    QString error() const { return m_error; }
    TDMServer &db() { return *m_db; }
    RecordingSink sink;

    // A visit row registered now, as the patient bar makes it; its number.
    QString registerVisit(const QString &shopId, int patId, const QDateTime &at);
    // The stored columns of a visit (empty when there is no such row).
    QVariantMap row(const QString &outpatNum);
    int rowCount();
    bool exec(const QString &sql, const QVariantMap &values = {});

private:
    TempProgramDir m_dir;
    std::unique_ptr<PgTestDatabase> m_pg;
    std::unique_ptr<TDMServer> m_db;
    QString m_skipReason;
    QString m_error;
};

std::string str(const QString &text);

} // namespace hs::test
