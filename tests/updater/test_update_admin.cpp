// The publisher's side: hengsu-admin keygen and sign-update, checked by the
// same code the updater runs.

#include "tests/support/temp_program_dir.h"
#include "tests/updater/update_testkit.h"
#include "updater/release_check.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace hs {
namespace {

struct AdminRun
{
    int code = -1;
    QString out;
    QString err;
};

AdminRun admin(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(HS_ADMIN_PROGRAM), args);
    AdminRun r;
    if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit)
        r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class Publisher : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::ensureCoreApplication();
        ASSERT_TRUE(dir.isValid());
        keys = dir.filePath(QStringLiteral("keys"));
        const AdminRun r = admin({ QStringLiteral("keygen"), QStringLiteral("--out"), keys });
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const auto m = QRegularExpression(QStringLiteral("publicKey=(\\S+)")).match(r.out);
        ASSERT_TRUE(m.hasMatch()) << r.out.toStdString();
        publicKey = m.captured(1);
    }

    QString privateKey() const { return keys + QStringLiteral("/renova-update.key"); }

    QTemporaryDir dir;
    QString keys;
    QString publicKey;
};

TEST_F(Publisher, KeygenKeepsThePrivateKeyOwnerOnlyAndNeverOverwrites)
{
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(privateKey()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(QFile::exists(keys + QStringLiteral("/renova-update.pub")));
    const QByteArray before = readFile(privateKey());

    const AdminRun again = admin({ QStringLiteral("keygen"), QStringLiteral("--out"), keys });
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(readFile(privateKey()), before);
}

TEST_F(Publisher, SignedReleaseIsAcceptedWithThePrintedKeyAndThePemFile)
{
    const QString zip = dir.filePath(QStringLiteral("renova.zip"));
    ASSERT_TRUE(writeFile(zip, test::Release().zip()));

    const AdminRun r = admin({ QStringLiteral("sign-update"), zip, QStringLiteral("--version"),
        QStringLiteral("2.3.1"), QStringLiteral("--key"), privateKey() });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    const QByteArray manifest = readFile(dir.filePath(QStringLiteral("renova.json")));
    const QByteArray signature = readFile(dir.filePath(QStringLiteral("renova.json.sig")));
    const QString pem = QString::fromLatin1(readFile(keys + QStringLiteral("/renova-update.pub")));
    for (const QString &key : { publicKey, pem }) {
        const ReleaseCheck c = ReleaseCheck::run(
            manifest, signature, key, QStringLiteral("2.3.1"), QStringLiteral("2.3"));
        ASSERT_TRUE(c.accepted()) << c.detail.toStdString();
        EXPECT_EQ(c.manifest->version, QStringLiteral("2.3.1"));
        EXPECT_EQ(c.manifest->size, QFileInfo(zip).size());
    }
}

struct BadSigning
{
    const char *name;
    std::function<QByteArray()> zip;
    const char *version;
    int code;
};

class SignUpdateRefuses : public Publisher, public ::testing::WithParamInterface<BadSigning>
{
};

TEST_P(SignUpdateRefuses, AndWritesNoManifest)
{
    const auto &c = GetParam();
    const QString zip = dir.filePath(QStringLiteral("renova.zip"));
    ASSERT_TRUE(writeFile(zip, c.zip()));
    const AdminRun r = admin({ QStringLiteral("sign-update"), zip, QStringLiteral("--version"),
        QString::fromUtf8(c.version), QStringLiteral("--key"), privateKey() });
    EXPECT_EQ(r.code, c.code) << r.err.toStdString();
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("renova.json"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("renova.json.sig"))));
}

INSTANTIATE_TEST_SUITE_P(Table, SignUpdateRefuses,
    ::testing::Values(
        BadSigning { "version_not_dotted", [] { return test::Release().zip(); }, "v2", 2 },
        BadSigning { "entry_outside",
            [] {
                return test::makeZip({ { "hengsu", "x" }, { "db/loc.db", "y" }, { "../x", "z" } });
            },
            "2.1", 1 },
        BadSigning { "not_a_zip", [] { return QByteArray("plain text"); }, "2.1", 1 }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace hs
