// An embedded installation whose disk refuses to grow in the middle of a
// save: the save reports failure, the file keeps what it had, and a later
// save goes through once.
#include "data/db/dmserver.h"
#include "tests/support/recording_sink.h"
#include "tests/support/test_installation.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace hs;
using namespace hs::test;

namespace {

QList<SqlStatement> bigSave(int n)
{
    // A patient and a visit whose text makes the file grow by far more than
    // the disk allows.
    return {
        SqlStatement("INSERT INTO tcm.pat (shopId, name) VALUES (1, :n)").bind("n", QString::number(n)),
        SqlStatement("INSERT INTO tcm.his_reg_a (outpatNum, shopId, prContent) VALUES (:o, 1, :p)")
            .bind("o", QStringLiteral("v%1").arg(n))
            .bind("p", QString(400000, QLatin1Char('x'))),
    };
}

int scalar(TDMServer &db, const char *sql)
{
    QSqlQuery *q = db.GetDB(SqlStatement(QString::fromUtf8(sql)), true);
    return q && q->next() ? q->value(0).toInt() : -1;
}

TEST(EmbeddedDiskFull, AFailedWriteLeavesTheFileAsItWasAndTheRetrySavesOnce)
{
    TestInstallation inst(InstallSettings::Backend::Sqlite);
    ASSERT_TRUE(inst.isValid()) << inst.error().toStdString();
    ASSERT_TRUE(inst.exec("CREATE TABLE tcm.pat (PatId INTEGER PRIMARY KEY, shopId INTEGER, name TEXT)"));
    ASSERT_TRUE(inst.exec("CREATE TABLE tcm.his_reg_a (outpatNum TEXT PRIMARY KEY, shopId INTEGER, "
                          "prContent TEXT)"));
    ASSERT_TRUE(inst.exec("INSERT INTO tcm.pat (shopId, name) VALUES (1, 'before')"));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The disk is full: no file of this process may grow past 64 KiB.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit { 64 * 1024, 64 * 1024 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        RecordingSink sink;
        TDMServer db(inst.settings(), &sink);
        const bool saved = db.ExecLstSql(bigSave(1), true);
        // The desk still reads what was there before.
        const bool readable = scalar(db, "SELECT COUNT(*) FROM tcm.pat") == 1;
        ::_exit(saved ? 1 : readable ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as saved, 2: the file became unreadable";

    RecordingSink sink;
    TDMServer db(inst.settings(), &sink);
    {
        QSqlQuery *q = db.GetDB(SqlStatement("PRAGMA tcm.integrity_check"), true);
        ASSERT_TRUE(q && q->next());
        EXPECT_EQ(q->value(0).toString(), "ok");
    }
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tcm.pat"), 1);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tcm.his_reg_a"), 0);

    EXPECT_TRUE(db.ExecLstSql(bigSave(1), true));
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tcm.pat"), 2);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tcm.his_reg_a"), 1);
    EXPECT_TRUE(sink.messages.isEmpty());
}

} // namespace
