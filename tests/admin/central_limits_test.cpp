// A hostile clinic on the central server: what its own database login can
// still do to the others, and what holds it back. Locks on shared tables are
// refused, waits end with the network message within the timeouts, a
// frozen server is given up, sessions are limited per login, the sign-up
// cannot be blocked or flooded, a desk joins with the sign-up login, and a
// clinic added by the administrator starts with an account and the whole
// template catalogue.
#include "admin/core/clinic_signup.h"
#include "app/core/login_logic.h"
#include "data/db/account_store.h"
#include "data/db/db_connection.h"
#include "data/schema/central_access.h"
#include "data/schema/new_clinic.h"
#include "data/db/place_db.h"
#include "data/schema/provision.h"
#include "data/text/password_hash.h"
#include "tests/admin/admin_fixture.h"
#include "tests/support/test_installation.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <csignal>

using namespace hs;
using namespace hs::test;

namespace {

const QString kTelA = QStringLiteral("13900000001");
const QString kTelB = QStringLiteral("13900000002");
const QString kPwd = QStringLiteral("Fuling-2024");
const QString kNetwork = QStringLiteral("网络异常，获取数据失败");

// A plain connection of one login, for what a hostile program would send.
class RawSession
{
public:
    explicit RawSession(const InstallSettings &s)
        : m_name(QStringLiteral("raw_%1").arg(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setDatabaseName(s.database);
        db.setUserName(s.login);
        db.setPassword(s.password);
        m_open = db.open();
        m_error = db.lastError().text();
    }
    ~RawSession()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }
    bool exec(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        const bool ok = q.exec(sql);
        m_error = q.lastError().text();
        return ok;
    }
    QString value(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        bool ok = q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = ok && q.exec() && q.next();
        m_error = q.lastError().text();
        return ok ? q.value(0).toString() : QString();
    }

private:
    static inline int s_count = 0;
    QString m_name;
    QString m_error;
    bool m_open = false;
};

class CentralLimits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fx = std::make_unique<AdminFixture>(InstallSettings::Backend::Postgres);
        if (!fx->skipReason().isEmpty())
            GTEST_SKIP() << str(fx->skipReason());
        ASSERT_TRUE(fx->isValid()) << str(fx->error());
        shopA = fx->addClinic(QStringLiteral("仁和堂"), kTelA);
        shopB = fx->addClinic(QStringLiteral("济世堂"), kTelB);
        fx->addUser(shopA, kTelA, HashPassword(kPwd), 1);
        fx->addUser(shopB, kTelB, HashPassword(kPwd), 1);
        clinicA = loginOf(shopA);
        clinicB = loginOf(shopB);
    }

    InstallSettings loginOf(int shop)
    {
        DatabaseLogin login;
        QString error;
        EXPECT_TRUE(issueClinicLogin(fx->settings, shop, &login, &error)) << str(error);
        InstallSettings mine = fx->settings;
        mine.login = login.login;
        mine.password = login.password;
        return mine;
    }

    std::unique_ptr<AdminFixture> fx;
    int shopA = 0;
    int shopB = 0;
    InstallSettings clinicA;
    InstallSettings clinicB;
};

TEST_F(CentralLimits, NoClinicLocksASharedTableAndAWaitEndsWithTheNetworkMessage)
{
    RawSession hostile(clinicA);
    ASSERT_TRUE(hostile.isOpen()) << str(hostile.error());
    for (const char *table : { "tcm.his_reg_a", "tcm.pat", "tcm.\"user\"", "tcm.herb_shop",
             "tcm.ope_shop", "img.img_bs", "tcm.hs_sign_up_log" }) {
        ASSERT_TRUE(hostile.exec(QStringLiteral("BEGIN")));
        EXPECT_FALSE(hostile.exec(
            QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(QLatin1String(table))))
            << table;
        EXPECT_TRUE(hostile.error().contains(QLatin1String("permission denied"))) << str(hostile.error());
        hostile.exec(QStringLiteral("ROLLBACK"));
    }

    // Whatever holds a lock for long (here the administrator, as an upgrade
    // would), another clinic's sign-in ends within the lock timeout with
    // the network message instead of hanging.
    RawSession admin(fx->settings);
    ASSERT_TRUE(admin.exec(QStringLiteral("BEGIN")));
    ASSERT_TRUE(admin.exec(QStringLiteral("LOCK TABLE tcm.\"user\" IN ACCESS EXCLUSIVE MODE")));
    RecordingSink sink;
    TDMServer deskB(clinicB, &sink);
    SignInValues v;
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(SignIn(deskB, *fx->cipher, kTelB, kPwd, &v), SignInResult::NoResult);
    EXPECT_LT(waited.elapsed(), kServerLockTimeoutMs + 3000);
    EXPECT_EQ(sink.texts(), QStringList { kNetwork });
    admin.exec(QStringLiteral("ROLLBACK"));
    // Nothing is lost: the next sign-in works.
    EXPECT_EQ(SignIn(deskB, *fx->cipher, kTelB, kPwd, &v), SignInResult::Ok);
}

TEST_F(CentralLimits, AFrozenServerIsGivenUpAfterTheDesksWaitLimit)
{
    RecordingSink sink;
    TDMServer desk(clinicA, &sink);
    QSqlQuery *q = desk.GetDB(SqlStatement("SELECT pg_backend_pid()"), true);
    ASSERT_TRUE(q && q->next());
    const pid_t backend = pid_t(q->value(0).toInt());
    q->finish();
    // The server process of this desk stands still: its machine still
    // acknowledges every packet, so neither keepalives nor the server's own
    // timeouts end the wait.
    ASSERT_EQ(::kill(backend, SIGSTOP), 0);
    QElapsedTimer waited;
    waited.start();
    q = desk.GetDB(SqlStatement("SELECT COUNT(*) FROM tcm.pat"), true);
    const qint64 ms = waited.elapsed();
    ::kill(backend, SIGCONT);
    // The desk gave the frozen session up after its wait limit; a read is
    // then sent once more on a new connection (another server process),
    // which answers. With the whole server frozen that fails too, and the
    // desk shows the network message (the load benchmark's --fault stop).
    EXPECT_GE(ms, kDeskWaitLimitMs - 1000);
    EXPECT_LT(ms, kDeskWaitLimitMs + 8000);
    EXPECT_TRUE(q == nullptr ? sink.texts() == QStringList { kNetwork } : sink.texts().isEmpty());
    if (q)
        q->finish();
    // The next call connects afresh.
    q = desk.GetDB(SqlStatement("SELECT COUNT(*) FROM tcm.pat"), true);
    EXPECT_TRUE(q && q->next());
}

TEST_F(CentralLimits, ALoginHoldsNoMoreSessionsThanItsLimitAndKeepsItsTimeouts)
{
    ServerLimits limits;
    QString error;
    ASSERT_TRUE(readServerLimits(fx->settings, &limits, &error)) << str(error);
    EXPECT_EQ(limits.clinicConnections, kDefaultClinicConnections);
    limits.clinicConnections = 2;
    ASSERT_TRUE(writeServerLimits(fx->settings, limits, &error)) << str(error);
    {
        RawSession one(clinicA);
        RawSession two(clinicA);
        RawSession three(clinicA);
        EXPECT_TRUE(one.isOpen() && two.isOpen()) << str(one.error()) << str(two.error());
        EXPECT_FALSE(three.isOpen());
        EXPECT_TRUE(three.error().contains(QLatin1String("too many connections")))
            << str(three.error());
        // Another clinic is not held back by it.
        RawSession other(clinicB);
        EXPECT_TRUE(other.isOpen()) << str(other.error());
        // The server's own timeouts, whatever the program asks.
        EXPECT_EQ(str(one.value(QStringLiteral("SELECT current_setting('lock_timeout')"))), "5s");
        EXPECT_EQ(str(one.value(QStringLiteral("SELECT current_setting('statement_timeout')"))), "15s");
        EXPECT_EQ(str(one.value(QStringLiteral("SELECT current_setting('idle_in_transaction_session_timeout')"))), "1min");
        // No temporary tables, and no other login of the server may connect.
        EXPECT_EQ(str(one.value(QStringLiteral(
                      "SELECT has_database_privilege(current_database(), 'TEMP')"))),
            "false");
        EXPECT_EQ(str(one.value(QStringLiteral(
                      "SELECT COUNT(*) FROM pg_database d, aclexplode(d.datacl) a "
                      "WHERE d.datname = current_database() AND a.grantee = 0"))),
            "0");
    }
    // The sign-up login too.
    DatabaseLogin signUp;
    ASSERT_TRUE(issueSignUpLogin(fx->settings, &signUp, &error)) << str(error);
    RawSession admin(fx->settings);
    EXPECT_EQ(str(admin.value(QStringLiteral("SELECT rolconnlimit FROM pg_roles WHERE rolname = ?"),
                  { signUp.login })),
        std::to_string(kDefaultSignUpConnections));
}

TEST_F(CentralLimits, TheSignUpCannotBeBlockedFloodedOrFilledWithJunk)
{
    // What another login can take does not hold sign-ups up.
    RawSession hostile(clinicA);
    ASSERT_TRUE(hostile.exec(QStringLiteral("SELECT pg_advisory_lock(hashtext('hs_sign_up'))")));
    // ... nor a sign-up kept open in a transaction.
    ASSERT_TRUE(hostile.exec(QStringLiteral("BEGIN")));
    EXPECT_NE(str(hostile.value(QStringLiteral("SELECT tcm.hs_sign_up('占位堂', '占位人', "
                                               "'13900000004', '', '13900000004', 'x')"))),
        "")
        << str(hostile.error());
    RecordingSink sink;
    TDMServer desk(clinicB, &sink);
    QElapsedTimer waited;
    waited.start();
    const SignUpInput first { QStringLiteral("回春堂"), QStringLiteral("城北路2号"),
        QStringLiteral("赵医生"), QStringLiteral("13900000005"), QStringLiteral("Baizhu-77") };
    EXPECT_TRUE(SignUpClinic(desk, first).outcome.ok) << str(sink.texts().join(u'|'));
    EXPECT_LT(waited.elapsed(), 3000);

    // Values the sign-up window would not take are refused by the server too.
    const QString huge(1 << 20, QLatin1Char('x'));
    struct Junk
    {
        QString name, contact, tel, login;
    };
    const QList<Junk> junk = {
        { QStringLiteral("无电话堂"), QStringLiteral("赵医生"), QString(), QStringLiteral("13900000006") },
        { huge, QStringLiteral("赵医生"), QStringLiteral("13900000006"), QStringLiteral("13900000006") },
        { QStringLiteral("长联系人堂"), huge, QStringLiteral("13900000006"), QStringLiteral("13900000006") },
        { QStringLiteral("电话错堂"), QStringLiteral("赵医生"), QStringLiteral("1390000000x"),
            QStringLiteral("1390000000x") },
    };
    RawSession raw(clinicB);
    for (const Junk &j : junk) {
        EXPECT_EQ(str(raw.value(QStringLiteral("SELECT tcm.hs_sign_up(?, ?, ?, '', ?, 'x')"),
                      { j.name, j.contact, j.tel.isEmpty() ? QVariant() : QVariant(j.tel),
                          j.login })),
            "0")
            << str(raw.error());
    }

    // At most the administrator's number of sign-ups in an hour.
    ServerLimits limits;
    QString error;
    ASSERT_TRUE(readServerLimits(fx->settings, &limits, &error)) << str(error);
    limits.signUpsPerHour = 2;
    ASSERT_TRUE(writeServerLimits(fx->settings, limits, &error)) << str(error);
    SignUpInput second = first;
    second.name = QStringLiteral("二堂");
    second.tel = QStringLiteral("13900000007");
    EXPECT_TRUE(SignUpClinic(desk, second).outcome.ok);
    SignUpInput third = first;
    third.name = QStringLiteral("三堂");
    third.tel = QStringLiteral("13900000008");
    EXPECT_EQ(str(SignUpClinic(desk, third).outcome.message), "注册过于频繁，请一小时后再试");
    EXPECT_EQ(fx->value(QStringLiteral("SELECT COUNT(*) FROM tcm.shop WHERE id > :v0"), { shopB }),
        QStringLiteral("2"));
}

TEST_F(CentralLimits, ADeskJoinsWithTheSignUpLogin)
{
    DatabaseLogin signUp;
    QString error;
    ASSERT_TRUE(issueSignUpLogin(fx->settings, &signUp, &error)) << str(error);
    TempProgramDir deskDir;
    InstallSettings desk = fx->settings;
    desk.programDir = deskDir.path();
    desk.login = signUp.login;
    desk.password = signUp.password;
    ProvisionOptions join;
    join.join = true;
    const ProvisionResult r = provisionInstallation(desk, join);
    EXPECT_TRUE(r.ok) << str(r.error);
}

TEST_F(CentralLimits, ClinicAddGivesTheFirstAccountAndTheWholeTemplateCatalogue)
{
    PlaceDb tcm(fx->settings, QStringLiteral("tcm"));
    QString error;
    ASSERT_TRUE(tcm.open(PlaceDb::Mode::Existing, &error)) << str(error);
    DemoAccount account;
    ASSERT_TRUE(CreateClinic(tcm,
        { QStringLiteral("德仁堂"), QStringLiteral("钱医生"), QStringLiteral("13900000009"),
            QString() },
        &account, &error))
        << str(error);
    // The same catalogue as the server's own sign-up gives.
    RecordingSink sink;
    TDMServer deskB(clinicB, &sink);
    const SignUpResult signedUp = SignUpClinic(deskB,
        { QStringLiteral("回春堂"), {}, QStringLiteral("赵医生"), QStringLiteral("13900000005"),
            QStringLiteral("Baizhu-77") });
    ASSERT_TRUE(signedUp.outcome.ok);
    const QString goods = QStringLiteral(
        "SELECT Id, type, name, pinyin, price, Unit, bigUnit, dosage, spec, stock, classid, "
        "supplier, flag, strLen FROM tcm.herb_shop WHERE shopId = :v0 ORDER BY Id");
    const QString treatments = QStringLiteral(
        "SELECT OpeId, name, Pinyin, price, class, strLen FROM tcm.ope_shop WHERE shopId = :v0 "
        "ORDER BY OpeId");
    for (const QString &sql : { goods, treatments }) {
        const QStringList added = fx->rows(sql, { account.shopId });
        EXPECT_EQ(added.size(), 4);
        EXPECT_EQ(added, fx->rows(sql, { signedUp.shopId }));
    }
    // The patent medicine and the physiotherapy item are there.
    EXPECT_EQ(fx->value(QStringLiteral("SELECT COUNT(*) FROM tcm.herb_shop WHERE shopId = :v0 "
                                       "AND classid = 2"),
                  { account.shopId }),
        QStringLiteral("1"));
    // Its first account signs in on the clinic's own login.
    TDMServer desk(loginOf(account.shopId), &sink);
    SignInValues v;
    EXPECT_EQ(SignIn(desk, *fx->cipher, account.userId, account.password, &v), SignInResult::Ok);
    EXPECT_EQ(v.ShopId.toInt(), account.shopId);
}

} // namespace

namespace {

// Both databases: the account store counts wrong passwords the same way.
class PasswordFailures : public ::testing::TestWithParam<InstallSettings::Backend>
{
};

TEST_P(PasswordFailures, RepeatedWrongPasswordsLockTheAccountForAWhileAndNoHashLeaves)
{
    AdminFixture fx(GetParam());
    if (!fx.skipReason().isEmpty())
        GTEST_SKIP() << str(fx.skipReason());
    ASSERT_TRUE(fx.isValid()) << str(fx.error());
    const int shop = fx.addClinic(QStringLiteral("仁和堂"), kTelA);
    const int other = fx.addClinic(QStringLiteral("济世堂"), kTelB);
    fx.addUser(shop, kTelA, HashPassword(kPwd, 1000), 1);
    fx.addUser(other, kTelB, HashPassword(kPwd, 1000), 1);
    InstallSettings mine = fx.settings;
    if (GetParam() == InstallSettings::Backend::Postgres) {
        DatabaseLogin login;
        QString error;
        ASSERT_TRUE(issueClinicLogin(fx.settings, shop, &login, &error)) << str(error);
        mine.login = login.login;
        mine.password = login.password;
    }
    RecordingSink sink;
    TDMServer desk(mine, &sink);
    SignInValues v;
    for (int i = 1; i < kMaxPasswordFailures; ++i)
        EXPECT_EQ(SignIn(desk, *fx.cipher, kTelA, QStringLiteral("wrong-%1").arg(i), &v),
            SignInResult::NotFound);
    EXPECT_EQ(SignIn(desk, *fx.cipher, kTelA, QStringLiteral("wrong-5"), &v), SignInResult::Locked);
    EXPECT_GT(v.waitSeconds, kPasswordLockSeconds - 10);
    EXPECT_LE(v.waitSeconds, kPasswordLockSeconds);
    // Not even the right password for now, and the message says how long.
    EXPECT_EQ(SignIn(desk, *fx.cipher, kTelA, kPwd, &v), SignInResult::Locked);
    EXPECT_EQ(str(PasswordLockedText(v.waitSeconds)), "密码错误次数过多，请5分钟后再试");
    EXPECT_TRUE(sink.messages.isEmpty()) << str(sink.texts().join(u'|'));
    // Another clinic's account is not held up.
    if (GetParam() == InstallSettings::Backend::Sqlite) {
        EXPECT_EQ(SignIn(desk, *fx.cipher, kTelB, kPwd, &v), SignInResult::Ok);
    }
    // Once the time is over, the right password signs in and ends the count;
    // the stored value is kept sealed.
    ASSERT_TRUE(fx.exec(QStringLiteral("UPDATE tcm.hs_sign_in_failure SET lockedUntil = 0")));
    EXPECT_EQ(SignIn(desk, *fx.cipher, kTelA, kPwd, &v), SignInResult::Ok);
    EXPECT_EQ(fx.value(QStringLiteral("SELECT COUNT(*) FROM tcm.hs_sign_in_failure")),
        QStringLiteral("0"));
    EXPECT_TRUE(fx.value(QStringLiteral("SELECT pwd FROM tcm.[user] WHERE userid = :v0"), { kTelA })
                    .startsWith(QLatin1String("$pbkdf2-sha256-sealed$")));
    EXPECT_EQ(SignIn(desk, *fx.cipher, kTelA, kPwd, &v), SignInResult::Ok);
}

INSTANTIATE_TEST_SUITE_P(Backends, PasswordFailures, ::testing::ValuesIn(allBackends()),
    backendTestName<::testing::TestParamInfo<InstallSettings::Backend>>);

} // namespace
