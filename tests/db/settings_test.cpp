// The settings file shared with the updater, and the installation settings.
#include "data/db/install_settings.h"
#include "data/db/set_ini.h"
#include "tests/support/temp_program_dir.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

using namespace hs;
using namespace hs::test;

namespace {

// A file that cannot be opened reads as empty, so a comparison with expected text fails instead of
// the helper.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file's permission bits as the system keeps them.
unsigned mode(const QString &path)
{
    struct stat st
    {
    };
    // The mask drops the file type bits. A failed stat gives 0, which cannot be mistaken for the
    // 0600 the tests expect.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777u : 0u;
}

bool writeAll(const QString &path, const QByteArray &data)
{
    // Opening for writing alone empties an existing file, and without the Text flag the bytes go
    // out as given, CRLF included.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Ties a section and key to the getter that reads it and to the value that getter gives when the
// key is absent.
struct KeyCase
{
    const char *section;
    const char *key;
    const char *defaultValue;
    std::function<QString(const SetIni &)> read;
};

// The order matters: the round-trip test numbers its values by position and expects USER, PWD and
// version to be v1, v2 and v3 at the top of the file. Add new keys further down. Getters that need
// an argument, such as a date default or a column name, are wrapped in lambdas.
const QList<KeyCase> &knownKeys()
{
    static const QList<KeyCase> keys {
        { "LOGIN", "USER", "", &SetIni::loginUser },
        { "LOGIN", "PWD", "", &SetIni::loginPwd },
        { "Version", "version", "", &SetIni::version },
        { "Version", "upted", "0", &SetIni::upted },
        { "Version", "date", "20240305",
            [](const SetIni &s) { return s.versionDate("20240305"); } },
        { "SET", "AIHint", "0", &SetIni::aiHint },
        { "SET", "Paper", "A5", &SetIni::paper },
        { "CHK", "CHK", "0", &SetIni::chk },
        { "COLW", "SetParamHerbLst", "",
            [](const SetIni &s) { return s.colWidths("SetParamHerbLst"); } },
        { "COLW", "fmuCol", "", [](const SetIni &s) { return s.colWidths("fmuCol"); } },
        { "COLW", "SetParamUser", "", [](const SetIni &s) { return s.colWidths("SetParamUser"); } },
        { "COLW", "SetParamPer", "", [](const SetIni &s) { return s.colWidths("SetParamPer"); } },
    };
    return keys;
}

TEST(SetIniTest, AMissingFileReadsAsTheDefaults)
{
    TempProgramDir dir;
    const SetIni ini(dir.dbDir());
    EXPECT_FALSE(ini.exists());
    for (const KeyCase &k : knownKeys())
        EXPECT_EQ(k.read(ini), k.defaultValue) << k.section << "/" << k.key;
    EXPECT_FALSE(ini.exists()); // reading never creates the file
}

TEST(SetIniTest, EveryKeyRoundTripsAndAStandardReaderAgrees)
{
    TempProgramDir dir;
    const SetIni ini(dir.dbDir());
    int n = 0;
    // Every key gets a different value, v1, v2 and so on, so a getter that reads its neighbour's
    // key is caught.
    for (const KeyCase &k : knownKeys())
        ASSERT_TRUE(ini.write(k.section, k.key, QString("v%1").arg(++n)));
    // Opened only after the last write, so QSettings parses the finished file.
    QSettings standard(ini.path(), QSettings::IniFormat);
    // Counting restarts, and walking the same list again gives each key the value it was written
    // with.
    n = 0;
    for (const KeyCase &k : knownKeys()) {
        const QString expected = QString("v%1").arg(++n);
        EXPECT_EQ(k.read(ini), expected) << k.section << "/" << k.key;
        EXPECT_EQ(standard.value(QString("%1/%2").arg(k.section, k.key)).toString(), expected);
    }
    const QByteArray text = readAll(ini.path());
    EXPECT_TRUE(text.startsWith("[LOGIN]\nUSER=v1\nPWD=v2\n\n[Version]\nversion=v3\n"))
        << text.constData();
}

TEST(SetIniTest, WritingKeepsEveryOtherLineAsItWas)
{
    TempProgramDir dir;
    const SetIni ini(dir.dbDir());
    // Written by hand or another program: comments, GBK bytes, CRLF, other case.
    const QByteArray before = "; comment\r\n[version]\r\nVERSION=1.0\r\nnote=\xd6\xd0\xd2\xbd\r\n"
                              "\r\n[Other]\r\nx = 1\r\n";
    ASSERT_TRUE(writeAll(ini.path(), before));
    // The file spells them [version] and VERSION, so finding the value shows that section and key
    // names match in any case. The next line adds that spaces around "=" are not part of the
    // value.
    EXPECT_EQ(ini.version(), "1.0");
    EXPECT_EQ(ini.read("other", "X"), "1");

    ASSERT_TRUE(ini.write("Version", "version", "2.1"));
    ASSERT_TRUE(ini.write("Version", "upted", "1"));
    ASSERT_TRUE(ini.write("LOGIN", "USER", "13800000000"));
    // The three writes show the three cases. An existing key changes in place and keeps its
    // spelling, VERSION=2.1. A missing key joins the end of its section, before the blank line. A
    // missing section goes to the end of the file after a blank line. New lines take the file's
    // CRLF, and the GBK bytes, which are not valid UTF-8, come through unchanged.
    EXPECT_EQ(readAll(ini.path()),
        QByteArray("; comment\r\n[version]\r\nVERSION=2.1\r\nnote=\xd6\xd0\xd2\xbd\r\n"
                   "upted=1\r\n\r\n[Other]\r\nx = 1\r\n\r\n[LOGIN]\r\nUSER=13800000000\r\n"));
}

TEST(SetIniTest, AValueCannotAddLines)
{
    TempProgramDir dir;
    const SetIni ini(dir.dbDir());
    // Written as it is, this value would add a real upted=1 under [Version]. Each line break
    // becomes a space instead, so the value stays on one line and upted still reads as its default
    // 0.
    ASSERT_TRUE(ini.write("LOGIN", "USER", "138\n[Version]\nupted=1"));
    EXPECT_EQ(ini.upted(), "0");
    EXPECT_EQ(ini.read("LOGIN", "USER"), "138 [Version] upted=1");
}

TEST(SetIniTest, AnEmptyValueIsNotTheDefault)
{
    TempProgramDir dir;
    const SetIni ini(dir.dbDir());
    // The key is present with nothing after it, so the getter must return the empty text and not
    // "0", its default for a missing key.
    ASSERT_TRUE(ini.write("Version", "upted", ""));
    EXPECT_EQ(ini.upted(), "");
}

InstallSettings sample(const QString &programDir)
{
    InstallSettings s;
    s.programDir = programDir;
    s.backend = InstallSettings::Backend::Postgres;
    s.host = "db.example";
    s.port = 6543;
    s.database = "hengsu";
    s.login = "clinic";
    // Spaces at both ends, "=", ";", a quote and a backslash are what an INI reader tends to trim,
    // split or unescape. The public key below adds line breaks, one of them at the end.
    s.password = " p=a;s\"s\\w ";
    s.keyText = "abcdefghijklmnopqrstuvw";
    s.siteBase = "https://k.example/";
    s.updatePublicKey = "-----BEGIN PUBLIC KEY-----\nMCowBQYDK2VwAyEA\n-----END PUBLIC KEY-----\n";
    return s;
}

// A field added to InstallSettings is only covered once it is both set in sample() and compared
// here.
void expectSame(const InstallSettings &a, const InstallSettings &b)
{
    EXPECT_EQ(a.backend, b.backend);
    EXPECT_EQ(a.host, b.host);
    EXPECT_EQ(a.port, b.port);
    EXPECT_EQ(a.database, b.database);
    EXPECT_EQ(a.login, b.login);
    EXPECT_EQ(a.password, b.password);
    EXPECT_EQ(a.keyText, b.keyText);
    EXPECT_EQ(a.siteBase, b.siteBase);
    EXPECT_EQ(a.updatePublicKey, b.updatePublicKey);
}

class InstallSettingsTest : public ::testing::Test
{
protected:
    // load() lets these variables override the file, so one exported in the developer's shell
    // would change the results.
    void SetUp() override
    {
        for (const char *name : kVariables)
            qunsetenv(name);
    }
    // Clears again, since a test may end with variables still set, as the one on bad values does.
    void TearDown() override { SetUp(); }

    // A variable that load() reads but this list lacks would leak in from outside and from one
    // test to the next.
    static constexpr const char *kVariables[] = { "HENGSU_DB_BACKEND", "HENGSU_DB_HOST",
        "HENGSU_DB_PORT", "HENGSU_DB_NAME", "HENGSU_DB_USER", "HENGSU_DB_PASSWORD", "HENGSU_KEY",
        "HENGSU_SITE", "HENGSU_UPDATE_PUBKEY" };
    TempProgramDir dir;
};

TEST_F(InstallSettingsTest, AMissingFileGivesTheEmbeddedDefaults)
{
    // Starts non-empty, so an empty text afterwards proves that load() cleared it.
    QString error = "unset";
    const InstallSettings s = InstallSettings::load(dir.path(), &error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(s.backend, InstallSettings::Backend::Sqlite);
    EXPECT_EQ(s.dbDir(), dir.dbDir());
    EXPECT_TRUE(s.keyText.isEmpty());
}

TEST_F(InstallSettingsTest, SavedValuesComeBackExactlyFromAnOwnerOnlyFile)
{
    const QString path = dir.filePath("db/hengsu.conf");
    // Even a file someone left readable by all is narrowed on save.
    ASSERT_TRUE(writeAll(path, "[site]\nbase=old\n"));
    ASSERT_TRUE(QFile::setPermissions(
        path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    const InstallSettings s = sample(dir.path());
    QString error;
    ASSERT_TRUE(s.save(&error)) << error.toStdString();
    EXPECT_EQ(mode(path), 0600u);
    expectSame(InstallSettings::load(dir.path()), s);

    // The first half narrows an existing file from 0644; this half covers a file that save() has
    // to create.
    TempProgramDir fresh;
    ASSERT_TRUE(sample(fresh.path()).save());
    EXPECT_EQ(mode(fresh.filePath("db/hengsu.conf")), 0600u);
}

TEST_F(InstallSettingsTest, TheEnvironmentOverridesSingleValues)
{
    ASSERT_TRUE(sample(dir.path()).save());
    const struct
    {
        const char *name;
        const char *value;
        std::function<QString(const InstallSettings &)> field;
    } cases[] = {
        { "HENGSU_DB_BACKEND", "sqlite",
            [](const InstallSettings &s) {
                // Turned back into the variable's own spelling so that one comparison serves all
                // the cases.
                return QString(
                    s.backend == InstallSettings::Backend::Sqlite ? "sqlite" : "postgres");
            } },
        { "HENGSU_DB_HOST", "10.0.0.1", [](const InstallSettings &s) { return s.host; } },
        { "HENGSU_DB_PORT", "15432",
            [](const InstallSettings &s) { return QString::number(s.port); } },
        { "HENGSU_DB_NAME", "other", [](const InstallSettings &s) { return s.database; } },
        { "HENGSU_DB_USER", "u2", [](const InstallSettings &s) { return s.login; } },
        { "HENGSU_DB_PASSWORD", "pw2", [](const InstallSettings &s) { return s.password; } },
        { "HENGSU_KEY", "zyxwvutsrqponmlkjihgfed",
            [](const InstallSettings &s) { return s.keyText; } },
        { "HENGSU_SITE", "http://s/", [](const InstallSettings &s) { return s.siteBase; } },
        { "HENGSU_UPDATE_PUBKEY", "AAAA",
            [](const InstallSettings &s) { return s.updatePublicKey; } },
    };
    for (const auto &c : cases) {
        qputenv(c.name, c.value);
        QString error;
        const InstallSettings s = InstallSettings::load(dir.path(), &error);
        EXPECT_EQ(c.field(s), c.value) << c.name;
        EXPECT_TRUE(error.isEmpty()) << c.name;
        // The database name acts as a control: while another variable is set, it must still be
        // "hengsu" from the saved file, so an override replaces its own value and not the rest.
        EXPECT_EQ(s.database, c.name == QString("HENGSU_DB_NAME") ? "other" : "hengsu");
        // Removed before the next round, so each case runs with one variable set.
        qunsetenv(c.name);
    }
}

TEST_F(InstallSettingsTest, BadValuesAreReportedAndLeaveTheDefaults)
{
    qputenv("HENGSU_DB_BACKEND", "oracle");
    // Above 65535, the highest port number. Both names must appear in the one error text, so
    // load() has to go on after the first bad value. No settings file exists here, so the
    // fallbacks are the built-in Sqlite and 5432.
    qputenv("HENGSU_DB_PORT", "70000");
    QString error;
    const InstallSettings s = InstallSettings::load(dir.path(), &error);
    EXPECT_TRUE(error.contains("HENGSU_DB_BACKEND")) << error.toStdString();
    EXPECT_TRUE(error.contains("HENGSU_DB_PORT")) << error.toStdString();
    EXPECT_EQ(s.backend, InstallSettings::Backend::Sqlite);
    EXPECT_EQ(s.port, 5432);
}

} // namespace
