// Clinics sharing one central database: signed in with clinic A's own
// database login, nothing of clinic B can be read, changed or made.
#include "data/schema/central_access.h"
#include "data/schema/installation.h"
#include "data/db/place_db.h"
#include "data/text/password_hash.h"
#include "tests/schema/schema_test_support.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace hs;
using namespace hs::test;

namespace {

// One database session under a given login.
class Session
{
public:
    Session(const InstallSettings &s, const QString &login, const QString &password)
    {
        static std::atomic<int> counter { 0 };
        m_name = QStringLiteral("hs_isolation_%1").arg(++counter);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        InstallSettings as = s;
        as.login = login;
        as.password = password;
        configureServerConnection(db, as, s.database);
        m_open = db.open();
        m_error = db.lastError().text();
    }
    ~Session()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }

    // Rows affected, or -1 when the statement fails.
    int exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        // Statements without values go unprepared: the server prepares no DDL.
        bool ok = values.isEmpty() ? q.exec(sql) : q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!values.isEmpty())
            ok = ok && q.exec();
        if (!ok) {
            m_error = q.lastError().text();
            return -1;
        }
        return q.isSelect() ? q.size() : q.numRowsAffected();
    }
    QVariant value(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            return {};
        return q.value(0);
    }

private:
    QString m_name;
    QString m_error;
    bool m_open = false;
};

struct ClinicTable
{
    QString table; // schema.table
    QString identity; // identity column, empty when none
    QString extra; // further columns a new row needs, with their values
};

class Isolation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        inst = std::make_unique<ProvisionedInstallation>(InstallSettings::Backend::Postgres);
        if (!inst->skipReason().isEmpty())
            GTEST_SKIP() << inst->skipReason().toStdString();
        ASSERT_TRUE(inst->result().ok) << inst->result().error.toStdString();
        const DemoAccount &demo = *inst->result().demo;
        a = demo.shopId;
        ASSERT_FALSE(demo.dbLogin.isEmpty());
        admin = std::make_unique<Session>(inst->settings(), inst->settings().login,
            inst->settings().password);
        ASSERT_TRUE(admin->isOpen());
        b = admin->value("INSERT INTO tcm.shop (name, tel) VALUES ('乙馆', '13900000001') "
                         "RETURNING id")
                .toInt();
        ASSERT_GT(b, 0);
        DatabaseLogin loginB;
        QString error;
        ASSERT_TRUE(issueClinicLogin(inst->settings(), b, &loginB, &error)) << str(error);
        archive = PlaceDb::archivePlace(QDate::currentDate().year() - 1);

        // One row of each clinic in every table with a clinic id.
        for (const int shop : { a, b }) {
            const QString n = QString::number(shop);
            for (const QString &sql : QStringList {
                     "INSERT INTO tcm.\"user\" (shopId, name, userid, pwd) VALUES (%1, '医师', "
                     "'1390000%1', 'SECRET%1')",
                     "INSERT INTO tcm.pat (shopId, name) VALUES (%1, '病人%1')",
                     "INSERT INTO tcm.his_reg_a (outpatNum, shopId) VALUES ('n%1', %1)",
                     "INSERT INTO tcm.herb_shop (shopId, Id, name) VALUES (%1, 900001, '甘草')",
                     "INSERT INTO tcm.ope_shop (shopId, OpeId, name) VALUES (%1, 1, '针刺')",
                     "INSERT INTO img.img_bs (shopid, img) VALUES (%1, 'x')",
                     "INSERT INTO tcm.visit_override (shopId, outpatNum, finding) VALUES (%1, 'n%1', 'x')",
                     "INSERT INTO " + archive + ".his_reg_a (outpatNum, shopId) VALUES ('o%1', %1)",
                 }) {
                ASSERT_GE(admin->exec(QString(sql).arg(n)), 0) << str(sql) << str(admin->error());
            }
        }
        clinicA = std::make_unique<Session>(inst->settings(), demo.dbLogin, demo.dbPassword);
        ASSERT_TRUE(clinicA->isOpen()) << str(clinicA->error());
    }

    int count(const QString &table, int shop)
    {
        return admin->value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE shopid = ?").arg(table),
                        { shop })
            .toInt();
    }

    std::unique_ptr<ProvisionedInstallation> inst;
    std::unique_ptr<Session> admin;
    std::unique_ptr<Session> clinicA;
    int a = 0;
    int b = 0;
    QString archive;
};

TEST_F(Isolation, AClinicReachesNoRowOfAnotherInAnyTableWithAClinicId)
{
    // Every table with a clinic id, as the database knows them: none forgotten.
    // A visit number of clinic A's own form (a clinic writes no other).
    const QString number = QStringLiteral("outpatNum:'240101_")
        + QStringLiteral("%1").arg(a, 5, 10, QLatin1Char('0')) + QStringLiteral("090000'");
    const QList<ClinicTable> tables {
        { "tcm.\"user\"", "id", "" },
        { "tcm.pat", "PatId", "" },
        { "tcm.his_reg_a", "id", number },
        { "tcm.herb_shop", "aid", "" },
        { "tcm.ope_shop", "", "" },
        { "tcm.visit_override", "id", "outpatNum:'new'" },
        { "img.img_bs", "", "" },
        { archive + ".his_reg_a", "id", "outpatNum:'new'" },
    };
    const int known = admin->value(
        "SELECT COUNT(*) FROM information_schema.columns WHERE column_name = 'shopid' AND "
        "(table_schema IN ('tcm', 'img') OR table_schema ~ '^tcm_[0-9]{4}$') AND table_name NOT IN "
        "('hs_clinic_role', 'hs_sign_up_log')")
                          .toInt();
    ASSERT_EQ(known, tables.size()) << "a table with a clinic id is not covered here";

    for (const ClinicTable &t : tables) {
        SCOPED_TRACE(str(t.table));
        const int bRows = count(t.table, b);
        ASSERT_GT(bRows, 0);
        EXPECT_EQ(clinicA->exec(QStringLiteral("SELECT * FROM %1 WHERE shopid <> ?").arg(t.table),
                      { a }),
            t.table.endsWith("\"user\"") ? -1 : 0); // user: * includes pwd
        EXPECT_EQ(clinicA->value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE shopid = ?")
                                     .arg(t.table),
                      { b })
                      .toInt(),
            0);
        EXPECT_LE(clinicA->exec(QStringLiteral("UPDATE %1 SET shopid = shopid WHERE shopid = ?")
                                    .arg(t.table),
                      { b }),
            0);
        EXPECT_LE(clinicA->exec(QStringLiteral("DELETE FROM %1 WHERE shopid = ?").arg(t.table), { b }),
            0);
        EXPECT_EQ(count(t.table, b), bRows);
        // Own rows cannot be handed to another clinic.
        EXPECT_EQ(clinicA->exec(QStringLiteral("UPDATE %1 SET shopid = ? WHERE shopid = ?")
                                    .arg(t.table),
                      { b, a }),
            -1);
        EXPECT_EQ(count(t.table, b), bRows);

        QString cols = QStringLiteral("shopid");
        QString vals = QStringLiteral("?");
        if (!t.extra.isEmpty()) {
            cols += QLatin1Char(',') + t.extra.section(':', 0, 0);
            vals += QLatin1Char(',') + t.extra.section(':', 1);
        }
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)");
        EXPECT_EQ(clinicA->exec(insert.arg(t.table, cols, vals), { b }), -1);
        EXPECT_EQ(count(t.table, b), bRows);
        if (!t.identity.isEmpty()) {
            EXPECT_EQ(clinicA->exec(insert.arg(t.table, t.identity + ',' + cols, "987654," + vals),
                          { a }),
                -1);
        }
        if (!t.table.startsWith("tcm_") && t.table != "img.img_bs") {
            // The same row for its own clinic is accepted: the refusals above
            // are the clinic's, not the statement's.
            EXPECT_EQ(clinicA->exec(insert.arg(t.table, cols, vals), { a }), 1)
                << str(clinicA->error());
        }
    }
}

TEST_F(Isolation, AVisitNamesAPatientAndADoctorOfItsOwnClinic)
{
    const auto idOf = [&](const char *sql, int shop) {
        return admin->value(sql, { shop }).toInt();
    };
    const int patA = idOf("SELECT PatId FROM tcm.pat WHERE shopId = ? ORDER BY PatId LIMIT 1", a);
    const int patB = idOf("SELECT PatId FROM tcm.pat WHERE shopId = ? ORDER BY PatId LIMIT 1", b);
    const int drA = idOf("SELECT id FROM tcm.\"user\" WHERE shopId = ? ORDER BY id LIMIT 1", a);
    const int drB = idOf("SELECT id FROM tcm.\"user\" WHERE shopId = ? ORDER BY id LIMIT 1", b);
    const QString visit
        = "INSERT INTO tcm.his_reg_a (outpatNum, shopId, patId, drId) VALUES (?, ?, ?, ?)";
    const auto v = [&](int second) {
        return QStringLiteral("240101_%1%2")
            .arg(a, 5, 10, QLatin1Char('0'))
            .arg(90000 + second, 6, 10, QLatin1Char('0'));
    };
    EXPECT_EQ(clinicA->exec(visit, { v(1), a, patA, drA }), 1) << str(clinicA->error());
    EXPECT_EQ(clinicA->exec(visit, { v(2), a, patB, drA }), -1);
    EXPECT_EQ(clinicA->exec(visit, { v(3), a, patA, drB }), -1);
    EXPECT_EQ(clinicA->exec("UPDATE tcm.his_reg_a SET patId = ? WHERE outpatNum = ?", { patB, v(1) }),
        -1);
    // Not even the owner writes such a visit.
    EXPECT_EQ(admin->exec(visit, { v(4), a, patB, drA }), -1);
}

TEST_F(Isolation, UpgradeBringsAServerOfTheEarlierVersionToTheAccountFunctionsAndKeys)
{
    // The server as the previous version left it, with a visit of a patient
    // no longer there.
    for (const char *sql : {
             "ALTER TABLE tcm.his_reg_a DROP CONSTRAINT fk_his_reg_a_patient, "
             "DROP CONSTRAINT fk_his_reg_a_doctor",
             "DROP INDEX tcm.ux_pat_shop_id", "DROP INDEX tcm.ux_user_shop_id",
             "DROP FUNCTION tcm.hs_login_taken(text)", "DROP FUNCTION tcm.hs_reads_passwords()",
             "DROP TABLE tcm.visit_override", "ALTER TABLE tcm.herb_shop DROP COLUMN pregnancy",
             "DROP TABLE tcm.hs_archive_run, tcm.hs_setting, tcm.hs_sign_up_log, "
             "tcm.hs_sign_in_failure",
             "DROP FUNCTION tcm.hs_sign_in(text, text), tcm.hs_change_password(text, text, text), "
             "tcm.hs_sign_in_method(text), tcm.hs_set_password(text, text), "
             "tcm.hs_check_key(text, text), tcm.hs_account_of(text), tcm.hs_seal_password(text), "
             "tcm.hs_key_matches(text, text)",
             "DELETE FROM tcm.hs_schema_version WHERE version >= 5" })
        ASSERT_GE(admin->exec(sql), 0) << sql << str(admin->error());
    const QString visit = "INSERT INTO tcm.his_reg_a (outpatNum, shopId, patId) VALUES (?, ?, ?)";
    ASSERT_EQ(admin->exec(visit, { "old1", a, 987654 }), 1) << str(admin->error());

    QStringList report;
    QString error;
    ASSERT_TRUE(upgradeInstallation(inst->settings(), &report, &error)) << str(error);
    EXPECT_TRUE(report.contains("tcm: 4 -> 9")) << str(report.join(", "));
    // The old visit stays; new ones keep to the clinic's own patients.
    EXPECT_EQ(admin->value("SELECT COUNT(*) FROM tcm.his_reg_a WHERE outpatNum = 'old1'").toInt(), 1);
    EXPECT_EQ(admin->exec(visit, { "new1", a, 987654 }), -1);
    // The clinic's login reaches the new functions.
    Session again(inst->settings(), inst->result().demo->dbLogin, inst->result().demo->dbPassword);
    EXPECT_EQ(again.value("SELECT tcm.hs_login_taken(?)", { inst->result().demo->userId }).toBool(),
        true) << str(again.error());
}

TEST_F(Isolation, ConfirmedSafetyFindingsStayWithTheirClinic)
{
    const QString row = "INSERT INTO tcm.visit_override (shopId, outpatNum, confirmedAt, userName, "
                        "finding) VALUES (?, ?, LOCALTIMESTAMP, '医生', '【十八反】甘草与甘遂相反（十八反）')";
    ASSERT_EQ(admin->exec(row, { a, "va" }), 1) << str(admin->error());
    ASSERT_EQ(admin->exec(row, { b, "vb" }), 1) << str(admin->error());
    // Each clinic also holds the fixture's own row: A sees its two, none of B's.
    EXPECT_EQ(clinicA->value("SELECT COUNT(*) FROM tcm.visit_override").toInt(), 2) << str(clinicA->error());
    EXPECT_EQ(clinicA->value("SELECT COUNT(*) FROM tcm.visit_override WHERE shopId = ?", { b }).toInt(), 0);
    EXPECT_EQ(clinicA->exec(row, { b, "vx" }), -1);
    EXPECT_EQ(clinicA->exec(row, { a, "va2" }), 1) << str(clinicA->error());
}

TEST_F(Isolation, PasswordsAreReachedOnlyThroughTheSignInFunctions)
{
    EXPECT_EQ(clinicA->exec("SELECT pwd FROM tcm.\"user\""), -1);
    EXPECT_EQ(clinicA->exec("SELECT id FROM tcm.\"user\" WHERE pwd = 'SECRET" + QString::number(b)
                  + "'"),
        -1);
    EXPECT_EQ(clinicA->exec("UPDATE tcm.\"user\" SET name = name RETURNING pwd"), -1);
    EXPECT_GT(clinicA->exec("SELECT id, name, userid FROM tcm.\"user\""), 0);

    const QString loginA = "1390000" + QString::number(a);
    const QString loginB = "1390000" + QString::number(b);
    // The server checks the key; the stored value never comes back.
    const QString secretA = "SECRET" + QString::number(a);
    const QString secretB = "SECRET" + QString::number(b);
    EXPECT_EQ(clinicA->value("SELECT status FROM tcm.hs_sign_in(?, ?)", { loginA, secretA }).toInt(),
        0) << str(clinicA->error());
    EXPECT_EQ(clinicA->value("SELECT status FROM tcm.hs_sign_in(?, ?)", { loginA, "WRONG" }).toInt(),
        1);
    EXPECT_EQ(clinicA->exec("SELECT pwd FROM tcm.hs_sign_in(?, ?)", { loginA, secretA }), -1);
    EXPECT_EQ(clinicA->exec("SELECT * FROM tcm.hs_sign_in(?, ?)", { loginB, secretB }), 0);
    EXPECT_EQ(clinicA->exec("SELECT * FROM tcm.hs_sign_in_method(?)", { loginB }), 0);

    const QString hash = HashPassword(QStringLiteral("Neu-1234"), 1000);
    const QString change = "SELECT tcm.hs_change_password(?, ?, ?)";
    EXPECT_EQ(clinicA->value(change, { loginB, secretB, hash }).toInt(), 0);
    EXPECT_EQ(clinicA->value(change, { loginA, "WRONG", hash }).toInt(), 0);
    EXPECT_EQ(clinicA->value(change, { loginA, secretA, "NEW" }).toInt(), -2); // not a hash
    EXPECT_EQ(clinicA->value(change, { loginA, secretA, hash }).toInt(), 1);
    EXPECT_TRUE(admin->value("SELECT pwd FROM tcm.\"user\" WHERE userid = ?", { loginA })
                    .toString()
                    .startsWith("$pbkdf2-sha256-sealed$"));
    // Passwords and the account type are written through the functions only.
    EXPECT_EQ(clinicA->exec("UPDATE tcm.\"user\" SET pwd = 'x' WHERE userid = ?", { loginA }), -1);
    EXPECT_EQ(clinicA->exec("UPDATE tcm.\"user\" SET type = 1 WHERE userid = ?", { loginA }), -1);
    EXPECT_EQ(clinicA->exec("INSERT INTO tcm.\"user\" (shopId, name, userid, pwd) VALUES "
                            "(?, 'x', '13911110000', 'p')",
                  { a }),
        -1);
    EXPECT_EQ(admin->value("SELECT pwd FROM tcm.\"user\" WHERE userid = ?", { loginB }).toString(),
        "SECRET" + QString::number(b));
}

TEST_F(Isolation, SharedTablesAreReadOnlyAndTheMappingIsHidden)
{
    EXPECT_EQ(clinicA->value("SELECT COUNT(*) FROM tcm.shop").toInt(), 1);
    EXPECT_EQ(clinicA->value("SELECT id FROM tcm.shop").toInt(), a);
    EXPECT_EQ(clinicA->exec("UPDATE tcm.shop SET name = 'x'"), -1);
    EXPECT_EQ(clinicA->exec("INSERT INTO tcm.shop (name) VALUES ('x')"), -1);
    EXPECT_EQ(clinicA->exec("SELECT * FROM tcm.hs_clinic_role"), -1);
    EXPECT_EQ(clinicA->exec("INSERT INTO tcm.hs_clinic_role VALUES ('someone', ?)", { b }), -1);
    EXPECT_GE(clinicA->exec("SELECT * FROM tcm.version"), 1);
    EXPECT_EQ(clinicA->exec("UPDATE tcm.version SET version = '9'"), -1);
    EXPECT_GE(clinicA->exec("SELECT * FROM ai_tcm.syn"), 1);
    EXPECT_EQ(clinicA->exec("DELETE FROM ai_tcm.syn"), -1);
    EXPECT_EQ(clinicA->exec("CREATE TABLE tcm.mine (n INTEGER)"), -1);
    // Another clinic's login can never be named as one's own.
    EXPECT_EQ(clinicA->exec("SET ROLE " + inst->settings().database + "_owner"), -1);
}

TEST_F(Isolation, TheSignUpLoginCanDoNothingButSignUp)
{
    DatabaseLogin login;
    QString error;
    ASSERT_TRUE(issueSignUpLogin(inst->settings(), &login, &error)) << str(error);
    Session signup(inst->settings(), login.login, login.password);
    ASSERT_TRUE(signup.isOpen()) << str(signup.error());
    for (const char *sql : { "SELECT * FROM tcm.shop", "SELECT id FROM tcm.\"user\"",
             "SELECT * FROM tcm.pat", "SELECT * FROM ai_tcm.syn", "SELECT * FROM img.img_bs",
             "SELECT * FROM tcm.hs_sign_in('13800138000', 'x')",
             "SELECT * FROM tcm.hs_sign_in_method('13800138000')", "SELECT tcm.hs_clinic_shop()",
             "SELECT tcm.hs_login_taken('13800138000')",
             "SELECT tcm.hs_change_password('13800138000', 'a', 'b')",
             "INSERT INTO tcm.shop (name) VALUES ('x')" }) {
        EXPECT_EQ(signup.exec(sql), -1) << sql;
    }
    const QString signUp = "SELECT tcm.hs_sign_up(?, '丙医生', '13900000009', '丙路', ?, 'P')";
    const int c = signup.value(signUp, { "丙馆", "13900000009" }).toInt();
    EXPECT_GT(c, b);
    // A clinic signed up and a login name taken get the same answer.
    EXPECT_EQ(signup.value(signUp, { "丙馆", "13900000019" }).toInt(), -1);
    EXPECT_EQ(signup.value(signUp, { "丁馆", "13900000009" }).toInt(), -1);
    EXPECT_EQ(admin->value("SELECT COUNT(*) FROM tcm.\"user\" WHERE shopid = ? AND type = 1", { c })
                  .toInt(),
        1);
    EXPECT_EQ(admin->value("SELECT COUNT(*) FROM tcm.herb_shop WHERE shopid = ?", { c }).toInt(),
        admin->value("SELECT COUNT(*) FROM tcm.herb_shop WHERE shopid = 1").toInt());
}

} // namespace
