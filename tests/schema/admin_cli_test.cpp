#include "data/db/install_settings.h"
#include "tests/schema/schema_test_support.h"
#include "tests/support/temp_program_dir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace hs::test {
namespace {

struct AdminRun
{
    int exitCode = -1;
    QString output; // stdout and stderr together
};

AdminRun admin(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "HENGSU_KEY", "HENGSU_DB_BACKEND", "HENGSU_DB_HOST", "HENGSU_DB_PORT",
             "HENGSU_DB_NAME", "HENGSU_DB_USER", "HENGSU_DB_PASSWORD" })
        env.remove(QString::fromUtf8(name));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(HS_ADMIN_PATH), args);
    p.waitForFinished(120000);
    return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
        QString::fromUtf8(p.readAll()) };
}

enum class Setup { Empty, Installed, InstalledWithOtherKey, TcmMissing, TcmEmpty };

struct CliCase
{
    const char *name;
    Setup setup;
    QStringList args; // "{dir}" stands for the program folder
    int exitCode;
    const char *outputPart;
};

class AdminCommand : public ::testing::TestWithParam<CliCase>
{
};

TEST_P(AdminCommand, ExitsAndSays)
{
    const CliCase &c = GetParam();
    TempProgramDir dir;
    const QStringList install = { QStringLiteral("init"), QStringLiteral("--dir"), dir.path(),
        QStringLiteral("--knowledge"), fixtureKnowledgeDir() };
    if (c.setup != Setup::Empty) {
        const AdminRun r = admin(install);
        ASSERT_EQ(r.exitCode, 0) << str(r.output);
    }
    if (c.setup == Setup::InstalledWithOtherKey) {
        InstallSettings s = InstallSettings::load(dir.path());
        s.keyText = QStringLiteral("another-key-23-letters!");
        ASSERT_TRUE(s.save());
    }
    const QString tcm = dir.path() + QStringLiteral("/db/tcm.db");
    if (c.setup == Setup::TcmMissing) {
        ASSERT_TRUE(QFile::remove(tcm));
    }
    if (c.setup == Setup::TcmEmpty) {
        ASSERT_TRUE(QFile::resize(tcm, 0));
    }
    QStringList args;
    for (const QString &a : c.args)
        args.append(a == QLatin1String("{dir}")     ? dir.path()
                : a == QLatin1String("{knowledge}") ? fixtureKnowledgeDir()
                                                    : a);
    const AdminRun r = admin(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << str(r.output);
    EXPECT_NE(str(r.output).find(c.outputPart), std::string::npos) << str(r.output);
}

QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdminCommand,
    ::testing::Values(CliCase { "InitDemo", Setup::Empty,
                          words("init --demo --dir {dir} --knowledge {knowledge}"), 0, "密码:" },
        CliCase { "InitTwice", Setup::Installed, words("init --dir {dir} --knowledge {knowledge}"),
            1, "exists already" },
        CliCase { "InitForce", Setup::Installed,
            words("init --force --dir {dir} --knowledge {knowledge}"), 0, "Installation created" },
        // A replaced installation keeps a copy of the old one and has an account.
        CliCase { "InitForceKeepsCopy", Setup::Installed,
            words("init --force --dir {dir} --knowledge {knowledge}"), 0,
            "kept a copy of the old db/ in" },
        CliCase { "InitForceLeavesAccount", Setup::Installed,
            words("init --force --dir {dir} --knowledge {knowledge}"), 0, "密码:" },
        CliCase { "ShortKey", Setup::Empty,
            words("init --key short --dir {dir} --knowledge {knowledge}"), 1,
            "exactly 23 characters" },
        CliCase { "KeyWithBlank", Setup::Empty,
            { "init", "--key", "abcdefghij klmnopqrstuv", "--dir", "{dir}", "--no-knowledge" }, 1,
            "printable ASCII" },
        CliCase { "NonAsciiKey", Setup::Empty,
            { "init", "--key", "密钥密钥密钥密钥密钥密钥密钥密钥密钥密钥密钥密", "--dir", "{dir}",
                "--no-knowledge" },
            1, "printable ASCII" },
        CliCase { "UnreachableServer", Setup::Empty,
            words("init --dir {dir} --backend postgres --host 127.0.0.1 --port 1 --database x "
                  "--user y --no-knowledge"),
            1, "cannot reach the database server 127.0.0.1:1" },
        CliCase { "PostgresNeedsHost", Setup::Empty, words("init --dir {dir} --backend postgres"),
            2, "needs --host" },
        CliCase { "UnknownBackend", Setup::Empty, words("init --dir {dir} --backend oracle"), 2,
            "sqlite or postgres" },
        CliCase { "LoadKnowledge", Setup::Installed,
            words("load-knowledge --dir {dir} --knowledge {knowledge}"), 0, "loc.aliases  6 rows" },
        CliCase { "LoadKnowledgeOtherKey", Setup::InstalledWithOtherKey,
            words("load-knowledge --dir {dir} --knowledge {knowledge}"), 1,
            "not the key the clinic data were written with" },
        CliCase { "LoadKnowledgeNoInstallation", Setup::Empty,
            words("load-knowledge --dir {dir} --knowledge {knowledge}"), 1, "no installation in" },
        CliCase { "Stats", Setup::Installed, words("stats --dir {dir}"), 0, "tcm.his_reg_a" },
        CliCase { "StatsNoInstallation", Setup::Empty, words("stats --dir {dir}"), 1,
            "no installation in" },
        CliCase { "StatsTcmMissing", Setup::TcmMissing, words("stats --dir {dir}"), 1,
            "tcm is missing" },
        CliCase { "StatsTcmEmpty", Setup::TcmEmpty, words("stats --dir {dir}"), 1,
            "tcm has no tables" },
        CliCase { "StatsExtraArgument", Setup::Installed, words("stats --dir {dir} extra"), 2,
            "unexpected argument 'extra'" },
        CliCase { "StatsHelpNamesCommand", Setup::Empty, words("stats --help"), 0,
            "Usage: hengsu-admin stats [options]" },
        CliCase { "DiagnoseOtherKey", Setup::InstalledWithOtherKey,
            { "diagnose", "--dir", "{dir}", "--sex", "男", "--age", "30", "发热" }, 1,
            "does not fit" },
        CliCase {
            "Upgrade", Setup::Installed, words("upgrade --dir {dir}"), 0, "tcm: 1 (current)" },
        CliCase { "GenerateNeedsOut", Setup::Empty, words("generate --syndromes 5"), 2,
            "--out DIR is required" },
        CliCase { "GenerateBadCount", Setup::Empty, words("generate --syndromes many --out {dir}"),
            2, "--syndromes must be a whole number" },
        CliCase { "Help", Setup::Empty, words("init --help"), 0, "--update-public-key" }),
    [](const ::testing::TestParamInfo<CliCase> &info) { return std::string(info.param.name); });

// A long record is read from a file; what the command echoes of it (found words,
// unplaced stretches) never carries a control character to the terminal.
TEST(AdminDiagnose, ReadsATextFileAndEscapesControlCharacters)
{
    TempProgramDir dir;
    ASSERT_EQ(admin({ QStringLiteral("init"), QStringLiteral("--dir"), dir.path(),
                        QStringLiteral("--knowledge"), fixtureKnowledgeDir() })
                  .exitCode,
        0);
    const QString record = dir.filePath(QStringLiteral("record.txt"));
    {
        QFile f(record);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("患者头痛\x1b[2J两天，发热\r\n恶寒");
    }
    AdminRun r = admin({ QStringLiteral("diagnose"), QStringLiteral("--dir"), dir.path(),
        QStringLiteral("--sex"), QStringLiteral("男"), QStringLiteral("--age"), QStringLiteral("30"),
        QStringLiteral("--text-file"), record });
    EXPECT_EQ(r.exitCode, 0) << str(r.output);
    EXPECT_NE(str(r.output).find("识别：头痛，发热，恶寒"), std::string::npos) << str(r.output);
    EXPECT_NE(str(r.output).find("\\x1b[2J两天"), std::string::npos) << str(r.output);
    EXPECT_EQ(r.output.indexOf(QChar(0x1b)), -1);

    r = admin({ QStringLiteral("diagnose"), QStringLiteral("--dir"), dir.path(), QStringLiteral("--sex"),
        QStringLiteral("男"), QStringLiteral("--age"), QStringLiteral("30"), QStringLiteral("--text-file"),
        dir.filePath(QStringLiteral("missing.txt")) });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(str(r.output).find("cannot read"), std::string::npos) << str(r.output);
}

// Text files beside the tables (the development cases) are no news to a
// person setting up a clinic: init says nothing about them.
TEST(AdminInit, SaysNothingOfTheFilesBesideTheTables)
{
    TempProgramDir knowledge;
    for (const QString &name : QDir(fixtureKnowledgeDir()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(fixtureKnowledgeDir() + u'/' + name, knowledge.path() + u'/' + name));
    ASSERT_FALSE(writeFile(knowledge, QStringLiteral("cases.tsv"), "id\tsex\n").isEmpty());
    TempProgramDir dir;
    const AdminRun r = admin({ QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--dir"),
        dir.path(), QStringLiteral("--knowledge"), knowledge.path() });
    ASSERT_EQ(r.exitCode, 0) << str(r.output);
    EXPECT_EQ(str(r.output).find("cases.tsv"), std::string::npos) << str(r.output);
    EXPECT_EQ(str(r.output).find("skipped"), std::string::npos) << str(r.output);
}

TEST(AdminStats, PrintsEveryTableWithItsRowCount)
{
    TempProgramDir dir;
    ASSERT_EQ(admin({ QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--dir"),
                        dir.path(), QStringLiteral("--knowledge"), fixtureKnowledgeDir() })
                  .exitCode,
        0);
    const AdminRun r = admin({ QStringLiteral("stats"), QStringLiteral("--dir"), dir.path() });
    ASSERT_EQ(r.exitCode, 0) << str(r.output);
    QMap<QString, QString> rows;
    for (const QString &line : r.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_EQ(parts.size(), 2) << str(line);
        rows.insert(parts[0], parts[1]);
    }
    EXPECT_EQ(rows.size(), 30);
    EXPECT_EQ(str(rows.value(QStringLiteral("tcm.user"))), "1");
    EXPECT_EQ(str(rows.value(QStringLiteral("tcm.shop"))), "2");
    EXPECT_EQ(str(rows.value(QStringLiteral("loc.tbltree"))), "1");
    EXPECT_EQ(str(rows.value(QStringLiteral("ai_tcm.syn"))), "2");
}

TEST(AdminGenerate, WritesASetThatLoadKnowledgeTakes)
{
    TempProgramDir dir;
    ASSERT_EQ(admin({ QStringLiteral("init"), QStringLiteral("--dir"), dir.path(),
                        QStringLiteral("--knowledge"), fixtureKnowledgeDir() })
                  .exitCode,
        0);
    const QString set = dir.filePath(QStringLiteral("generated"));
    AdminRun r
        = admin({ QStringLiteral("generate"), QStringLiteral("--syndromes"), QStringLiteral("40"),
            QStringLiteral("--aliases"), QStringLiteral("90"), QStringLiteral("--out"), set });
    ASSERT_EQ(r.exitCode, 0) << str(r.output);
    r = admin({ QStringLiteral("load-knowledge"), QStringLiteral("--dir"), dir.path(),
        QStringLiteral("--knowledge"), set });
    ASSERT_EQ(r.exitCode, 0) << str(r.output);
    EXPECT_NE(str(r.output).find("ai_tcm.syn  40 rows"), std::string::npos) << str(r.output);
    EXPECT_NE(str(r.output).find("loc.aliases  90 rows"), std::string::npos) << str(r.output);
}

} // namespace
} // namespace hs::test
