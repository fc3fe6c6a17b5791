// Failures that must never pass as success: a crypto library that fails, an
// ambiguous sign-in, another installation's key, damaged or missing database
// files, a second program on one installation, and the log that keeps the
// reasons.

#include "app/core/instance_lock.h"
#include "app/core/login_logic.h"
#include "patients/patient_service.h"
#include "data/db/install_folder.h"
#include "data/log/log_file.h"
#include "data/text/cipher.h"
#include "engine/loaders/knowledge_loader.h"
#include "tests/app/app_fixture.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace hs::test {
namespace {

std::string str(const QString &s)
{
    return s.toStdString();
}

struct CipherFailure
{
    CipherFailure() { Cipher::SimulateEngineFailure(true); }
    ~CipherFailure() { Cipher::SimulateEngineFailure(false); }
};

TEST(Failures, CipherReportsInsteadOfReturningEmptyText)
{
    const Cipher cipher(QStringLiteral("abcdefghijklmnopqrstuvw"));
    QString error;
    EXPECT_FALSE(cipher.EnCrypt(QStringLiteral("13800138000"), &error).isEmpty());
    EXPECT_TRUE(error.isEmpty());
    {
        CipherFailure failing;
        EXPECT_TRUE(cipher.EnCrypt(QStringLiteral("13800138000"), &error).isEmpty());
        EXPECT_EQ(str(error), "加密失败");
        // An empty value stays empty and is no failure.
        EXPECT_TRUE(cipher.EnCrypt(QString(), &error).isEmpty());
        EXPECT_TRUE(error.isEmpty());
    }
}

TEST(Failures, PatientIsNotSavedWithEmptyCipherTexts)
{
    AppFixture fx;
    ASSERT_TRUE(fx.isValid()) << str(fx.error());
    PatientService patients(*fx.db, *fx.cipher, fx.clock, fx.sink);
    patients.SetSignIn(QStringLiteral("1"), QStringLiteral("1"));
    PatInput in{QStringLiteral("王五"), QStringLiteral("男"), QStringLiteral("40"),
                QStringLiteral("13912345678"), QStringLiteral("城东路1号")};
    PatVisitState state;
    {
        CipherFailure failing;
        EXPECT_EQ(patients.SavePatInfo(in, state), PatientService::SaveResult::Failed);
    }
    EXPECT_EQ(state.patId, 0);
    ASSERT_EQ(fx.sink.messages.size(), 1);
    EXPECT_NE(str(fx.sink.messages.first().text).find("加密失败"), std::string::npos);
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT COUNT(*) FROM tcm.pat WHERE name = '王五'")),
              QStringList{QStringLiteral("0")});
}

TEST(Failures, SignInRefusesSeveralMatchingAccounts)
{
    AppFixture fx;
    ASSERT_TRUE(fx.isValid()) << str(fx.error());
    ASSERT_GT(fx.addUser(1, QStringLiteral("甲诊所"), QStringLiteral("13911112222"),
                         QStringLiteral("same-pw"), QStringLiteral("甲")), 0);
    SignInValues values;
    EXPECT_EQ(SignIn(*fx.db, *fx.cipher, QStringLiteral("13911112222"), QStringLiteral("same-pw"),
                     &values),
              SignInResult::Ok);
    EXPECT_EQ(str(values.UserName), "甲");
    // A database from before login names were made unique across clinics.
    ASSERT_TRUE(fx.db->ExecSql(SqlStatement(QStringLiteral("DROP INDEX tcm.ux_user_userid")), true));
    ASSERT_GT(fx.addUser(2, QStringLiteral("乙诊所"), QStringLiteral("13911112222"),
                         QStringLiteral("same-pw"), QStringLiteral("乙")), 0);
    SignInValues none;
    EXPECT_EQ(SignIn(*fx.db, *fx.cipher, QStringLiteral("13911112222"), QStringLiteral("same-pw"),
                     &none),
              SignInResult::Ambiguous);
    EXPECT_TRUE(none.UserId.isEmpty());
}

TEST(Failures, AnotherInstallationsKeyIsNamedAtSignIn)
{
    AppFixture fx;
    ASSERT_TRUE(fx.isValid()) << str(fx.error());
    ASSERT_GT(fx.addUser(1, QStringLiteral("甲诊所"), QStringLiteral("13911113333"),
                         QStringLiteral("pw1234"), QStringLiteral("甲")), 0);
    const Cipher otherKey(QStringLiteral("zyxwvutsrqponmlkjihgfed"));
    SignInValues values;
    EXPECT_EQ(SignIn(*fx.db, otherKey, QStringLiteral("13911113333"), QStringLiteral("pw1234"),
                     &values),
              SignInResult::KeyMismatch);
    EXPECT_EQ(SignIn(*fx.db, *fx.cipher, QStringLiteral("13911113333"), QStringLiteral("wrong"),
                     &values),
              SignInResult::NotFound);
}

struct FileCase
{
    const char *name;
    const char *file;
    QByteArray content; // empty with remove: the file is removed
    bool remove;
    const char *message;
};

class DamagedFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(DamagedFile, IsNamedNotBlamedOnTheNetwork)
{
    const FileCase &c = GetParam();
    AppFixture fx;
    ASSERT_TRUE(fx.isValid()) << str(fx.error());
    const QString path = fx.env.dbDir() + QLatin1Char('/') + QLatin1String(c.file);
    if (c.remove) {
        ASSERT_TRUE(QFile::remove(path));
    } else {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
    }
    fx.sink.clear();
    SignInValues values;
    EXPECT_EQ(SignIn(*fx.db, *fx.cipher, QStringLiteral("13911114444"), QStringLiteral("pw"), &values),
              SignInResult::NoResult);
    ASSERT_FALSE(fx.sink.messages.isEmpty());
    EXPECT_EQ(str(fx.sink.messages.first().text), c.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFile, ::testing::Values(
    FileCase{"Missing", "tcm.db", {}, true, "缺少数据库文件 db/tcm.db，请与服务商联系"},
    FileCase{"Empty", "tcm.db", {}, false, "数据库文件 db/tcm.db 已损坏或为空，请与服务商联系"},
    FileCase{"Garbage", "tcm.db", QByteArray(4096, 'x'), false,
             "数据库文件 db/tcm.db 已损坏或为空，请与服务商联系"}),
    [](const ::testing::TestParamInfo<FileCase> &info) { return std::string(info.param.name); });

TEST(Failures, FailedKnowledgeLoadLeavesItsReasonInTheLog)
{
    AppFixture fx;
    ASSERT_TRUE(fx.isValid()) << str(fx.error());
    ASSERT_TRUE(LogFile::install(fx.dir.path(), QStringLiteral("hengsu")));
    {
        QFile loc(fx.env.dbDir() + QStringLiteral("/loc.db"));
        ASSERT_TRUE(loc.open(QIODevice::WriteOnly | QIODevice::Truncate));
        loc.write(QByteArray(8192, 'z'));
    }
    KnowledgeLoader loader(*fx.db, *fx.cipher);
    TAlieaseList aliases;
    EXPECT_NE(loader.GetAliases(aliases), LoadOutcome::Done);
    const QString logPath = LogFile::path();
    LogFile::uninstall();
    EXPECT_EQ(str(logPath), str(fx.dir.path() + QStringLiteral("/log/hengsu.log")));
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_NE(str(text).find("hengsu.data"), std::string::npos) << str(text);
    EXPECT_NE(str(text).find("not a database"), std::string::npos) << str(text);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(logPath).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The user saw the file named, in the program's words.
    EXPECT_GE(fx.sink.count(QStringLiteral("数据库文件 db/loc.db 已损坏或为空，请与服务商联系")), 1)
        << str(fx.sink.texts().join(QLatin1Char('\n')));
}

TEST(Failures, InstallationFolderIsOwnerOnly)
{
    AppFixture fx;
    ASSERT_TRUE(fx.isValid()) << str(fx.error());
    const QDir db(fx.env.dbDir());
    // Even a file a careless copy left readable is closed again at start.
    ASSERT_TRUE(QFile::setPermissions(db.filePath(QStringLiteral("set.ini")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ReadOther | QFileDevice::ReadGroup)
                || !QFile::exists(db.filePath(QStringLiteral("set.ini"))));
    ASSERT_TRUE(RestrictInstallationFolder(db.path()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(db.path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const QString &name : db.entryList(QDir::Files)) {
        ASSERT_EQ(::stat(QFile::encodeName(db.filePath(name)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << str(name);
    }
}

TEST(Failures, SecondProgramOnOneInstallationIsRefused)
{
    TempProgramDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/db")));
    const QString db = dir.path() + QStringLiteral("/db");
    auto first = LockInstallation(db);
    ASSERT_TRUE(first);
    EXPECT_FALSE(LockInstallation(db));
    first.reset();
    EXPECT_TRUE(LockInstallation(db));
}

} // namespace
} // namespace hs::test
