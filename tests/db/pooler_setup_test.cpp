// hengsu-admin pooler's work: the pooler's login and its login lookup on the
// server, and a PgBouncer configuration that, started as written, lets the
// clinics' own logins through and nobody else.
#include "data/db/dmserver.h"
#include "data/schema/central_access.h"
#include "data/schema/pooler_config.h"
#include "tests/support/private_pg_server.h"
#include "tests/support/provisioned_install.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_program_dir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace hs;
using namespace hs::test;

namespace {

// Opens a connection with `s`; the server's (or the pooler's) refusal text when it fails.
QString signIn(const InstallSettings &s, const QString &sql = QStringLiteral("SELECT 1"))
{
    // Qt keeps connections by name, and adding a name again replaces the earlier connection, so
    // each call takes a new one.
    static int counter = 0;
    const QString name = QStringLiteral("pooler_setup_%1").arg(++counter);
    QString result;
    {
        // The handle and the query live in an inner block because removeDatabase must run after
        // both are gone; otherwise Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setDatabaseName(s.database);
        db.setUserName(s.login);
        db.setPassword(s.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        // The prefix tells the callers how far the attempt got: "refused:" means no connection was
        // made, "failed:" means the login got in but the statement did not run.
        if (!db.open()) {
            result = QStringLiteral("refused: ") + db.lastError().text();
        } else {
            // On success the result is the first column of each row, each closed by a semicolon:
            // rows a and b give "a;b;", and no rows give an empty string.
            QSqlQuery q(db);
            if (!q.exec(sql))
                result = QStringLiteral("failed: ") + q.lastError().text();
            else
                while (q.next())
                    result += q.value(0).toString() + u';';
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

bool listening(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(quint16(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

class PoolerSetup : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The pooler is started as a daemon and outlives the command that started it, so it is
        // found again through its pid file. No file means there is nothing to stop.
        QFile pid(folder.filePath(QStringLiteral("pgbouncer.pid")));
        if (pid.open(QIODevice::ReadOnly)) {
            // Empty or non-numeric text turns into 0, and kill with 0 would signal the test's own
            // process group. The id > 0 test below prevents that.
            const pid_t id = pid_t(pid.readAll().trimmed().toInt());
            if (id > 0 && ::kill(id, SIGTERM) == 0) {
                // Gone before its folder is removed (it deletes its pid file on the way out).
                for (int i = 0; i < 50 && ::kill(id, 0) == 0; ++i)
                    QThread::msleep(100);
            }
        }
    }

    // As a member of the fixture it outlives the test body, so the pid file is still there when
    // TearDown reads it.
    QTemporaryDir folder { QDir::tempPath() + QStringLiteral("/hs-pooler-XXXXXX") };
};

TEST_F(PoolerSetup, TheClinicsOwnLoginsPassThePoolerAndNoOtherLoginDoes)
{
    // Given explicit folders, findExecutable searches these two and ignores PATH.
    const QString bouncer = QStandardPaths::findExecutable(QStringLiteral("pgbouncer"),
        { QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin") });
    if (bouncer.isEmpty()) {
        // Where the database tests are required, a missing PgBouncer is a failure; elsewhere the
        // test is skipped.
        if (PgTestDatabase::required())
            FAIL() << "pgbouncer is not installed (scripts/deps.sh installs it)";
        GTEST_SKIP() << "pgbouncer is not installed";
    }
    TempProgramDir dir;
    InstallSettings requested;
    requested.programDir = dir.path();
    ProvisionedInstall install = ProvisionForTest(InstallSettings::Backend::Postgres, requested);
    if (!install.skipReason.isEmpty())
        GTEST_SKIP() << install.skipReason.toStdString();
    ASSERT_TRUE(install.ok()) << install.error.toStdString();
    const InstallSettings admin = install.settings;
    QString error;
    DatabaseLogin clinic;
    // The login is issued for shop 1, the same number the desk's query expects back from
    // tcm.hs_clinic_shop() later.
    ASSERT_TRUE(issueClinicLogin(admin, 1, &clinic, &error)) << error.toStdString();
    DatabaseLogin signup;
    ASSERT_TRUE(issueSignUpLogin(admin, &signup, &error)) << error.toStdString();
    DatabaseLogin pooler;
    ASSERT_TRUE(issuePoolerLogin(admin, &pooler, &error)) << error.toStdString();
    EXPECT_EQ(pooler.login, admin.database + QStringLiteral("_pooler"));

    // The lookup answers the pooler for clinic and sign-up logins only; nobody
    // else may call it.
    InstallSettings asPooler = admin;
    asPooler.login = pooler.login;
    asPooler.password = pooler.password;
    // "SCRAM-SHA-256$" is exactly 14 characters, so left(secret, 14) shows the kind of secret
    // without its salt and hash, which the test could not predict.
    const auto lookup = [](const QString &login) {
        return QStringLiteral("SELECT login || ':' || left(secret, 14) FROM "
                              "hs_pool.login_secret('%1')")
            .arg(login);
    };
    EXPECT_EQ(signIn(asPooler, lookup(clinic.login)), clinic.login + QStringLiteral(":SCRAM-SHA-256$;"));
    EXPECT_EQ(signIn(asPooler, lookup(signup.login)), signup.login + QStringLiteral(":SCRAM-SHA-256$;"));
    // An empty result means the call was allowed but gave no row. A denied call would start with
    // "failed:", and a row holding null would still leave a semicolon.
    EXPECT_EQ(signIn(asPooler, lookup(admin.login)), QString());
    EXPECT_EQ(signIn(asPooler, lookup(pooler.login)), QString());
    EXPECT_TRUE(signIn(asPooler, QStringLiteral("SELECT count(*) FROM tcm.shop"))
                    .startsWith(QStringLiteral("failed:")));
    InstallSettings asClinic = admin;
    asClinic.login = clinic.login;
    asClinic.password = clinic.password;
    EXPECT_TRUE(signIn(asClinic, lookup(clinic.login)).startsWith(QStringLiteral("failed:")));

    PoolerConfig config;
    config.folder = folder.path();
    config.listenPort = PrivatePgServer::freeLoopbackPort();
    config.serverConnections = 2;
    ASSERT_TRUE(writePoolerConfig(admin, pooler, config, &error)) << error.toStdString();
    // The file holds login secrets for PgBouncer. The mask picks out the group and other read and
    // write bits, and none of them may be set.
    EXPECT_EQ(QFile::permissions(folder.filePath(QStringLiteral("userlist.txt")))
            & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                | QFileDevice::WriteOther),
        QFileDevice::Permissions());
    const QString ini = folder.filePath(QStringLiteral("pgbouncer.ini"));
    QStringList command { bouncer, QStringLiteral("-d"), ini };
    // PgBouncer will not run as root. The chown has to follow writePoolerConfig so that the files
    // just written, closed to others, belong to the user who will read them.
    if (::geteuid() == 0) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("chown"),
                      { QStringLiteral("-R"), QStringLiteral("postgres:"), folder.path() }),
            0);
        command = QStringList { QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--") }
            + command;
        command.prepend(QStringLiteral("runuser"));
    }
    const QString program = command.takeFirst();
    // With -d the command returns once the pooler has gone to the background, so the port is
    // polled afterwards, for about 5 s at most.
    ASSERT_EQ(QProcess::execute(program, command), 0);
    for (int i = 0; i < 50 && !listening(config.listenPort); ++i)
        QThread::msleep(100);

    // A desk of the clinic through the pooler, as it works every day.
    InstallSettings desk = asClinic;
    desk.port = config.listenPort;
    ASSERT_TRUE(dir.touch(QStringLiteral("db/loc.db")));
    RecordingSink sink;
    {
        TDMServer db(desk, &sink);
        QSqlQuery *q = db.GetDB1(SqlStatement("SELECT current_user, tcm.hs_clinic_shop(), "
                                              "count(*) FROM tcm.shop WHERE id = :id")
                                     .bind("id", 1));
        ASSERT_TRUE(q && q->next()) << sink.texts().join(u'\n').toStdString();
        // current_user is the login the server itself sees, so this shows that the pooler connects
        // as the clinic and not under its own login.
        EXPECT_EQ(q->value(0).toString(), clinic.login);
        EXPECT_EQ(q->value(1).toInt(), 1);
    }
    // The sign-up login passes too; the administrator does not, nor a clinic
    // login with a wrong password.
    InstallSettings through = admin;
    through.port = config.listenPort;
    through.login = signup.login;
    through.password = signup.password;
    EXPECT_EQ(signIn(through, QStringLiteral("SELECT current_user")), signup.login + u';');
    // These credentials work on the server directly, so a refusal here is about the login and not
    // about a wrong password.
    through.login = admin.login;
    through.password = admin.password;
    EXPECT_TRUE(signIn(through).startsWith(QStringLiteral("refused:")));
    through.login = clinic.login;
    through.password = clinic.password + QStringLiteral("x");
    EXPECT_TRUE(signIn(through).startsWith(QStringLiteral("refused:")));
}

} // namespace
