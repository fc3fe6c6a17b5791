#pragma once

#include "data/db/dmserver.h"
#include "data/db/install_settings.h"
#include "data/text/cipher.h"
#include "data/text/clock.h"
#include "records/core/records_context.h"
#include "tests/support/pg_test_database.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_program_dir.h"

#include <QDateTime>
#include <QStringList>

#include <memory>

namespace hs::test {

// A provisioned installation on either backend, on 5 March 2024, with the
// archive tcm_2023, signed in as user 1 of clinic 7; clinic 8 has the doctor 2.
class RecordsFixture
{
public:
    using Backend = InstallSettings::Backend;
    explicit RecordsFixture(Backend backend, QList<int> archiveYears = { 2023 });
    ~RecordsFixture();

    QString skipReason() const { return m_skipReason; }
    QString error() const { return m_error; }
    bool isValid() const { return m_error.isEmpty() && m_skipReason.isEmpty(); }

    // The context of a desk of the clinic; after signInAsClinic, on that
    // clinic's own database login (the central server), as a desk runs.
    RecordsContext ctx(
        const QString &shopId = QStringLiteral("7"), const QString &userId = QStringLiteral("1"));
    // From now on ctx() works through clinic `shopId`'s own database login
    // on the central server (the embedded database has one clinic and no
    // logins: nothing changes there). False when the login was not issued.
    bool signInAsClinic(int shopId);
    // Settings of a desk of clinic `shopId` (its own login on the central server).
    InstallSettings clinicSettings(int shopId, QString *error);

    int addPat(int shopId, const QString &name, const QString &tel,
        const QString &gender = QStringLiteral("男"), int age = 40);
    // A visit row in tcm.his_reg_a (year 0) or an archive; returns its id.
    // drId 0: the clinic's doctor (1 or 2).
    int addVisit(int year, int shopId, int patId, const QString &outpatNum, const QDateTime &at,
        int clinicTimes = 1, int drId = 0, const QString &fee = QStringLiteral("0"),
        const QString &tcmDisease = {});
    // Rows of a query on the clinic data, values joined by "|".
    QStringList rows(const QString &sql);
    int count(const QString &table);

    TempProgramDir dir;
    InstallSettings settings;
    RecordingSink sink;
    FixedClock clock { QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)) };
    std::unique_ptr<TDMServer> db; // as the administrator
    std::unique_ptr<TDMServer> clinicDb; // after signInAsClinic
    std::unique_ptr<Cipher> cipher;

private:
    std::unique_ptr<PgTestDatabase> m_pg;
    QString m_skipReason;
    QString m_error;
};

} // namespace hs::test
