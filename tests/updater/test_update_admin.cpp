// The publisher's side: hengsu-admin keygen and sign-update, checked by the
// same code the updater runs.

#include "data/db/install_settings.h"
#include "data/db/set_ini.h"
#include "data/text/clock.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_program_dir.h"
#include "tests/updater/update_testkit.h"
#include "updater/installed_release.h"
#include "updater/release_check.h"
#include "updater/update_messages.h"
#include "updater/updater.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace hs {
namespace {

// Runs the hengsu-admin program as a child process and checks what it prints, returns and leaves
// on disk. The Publisher fixture makes a new key pair for each test. Tests then sign archives with
// it, pass them to ReleaseCheck, or set up an installation through init and read its settings
// back. A separate test drives an Updater over a folder that init has just made, staging one
// signed release after another. The refusal cases also look for files that must not have been
// written, since an exit code alone would not show a half-finished result.
struct AdminRun
{
    // Stays -1 when the program did not start, crashed or ran past the time limit, so none of
    // these can pass for the 0, 1 or 2 the tests expect.
    int code = -1;
    QString out;
    QString err;
};

// Blocks until the child ends. A failed start and a run of over 30 seconds both make
// waitForFinished return false, which leaves code at -1. Output is read afterwards, so it is there
// to print with a failed assertion.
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

// An unreadable file and an empty one both give an empty array. Where that could hide a failure,
// the caller has to check, as the signing test does for the program's bytes.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces an existing file. True means that all bytes were taken; the file is closed when f goes
// out of scope, so a child process started after the call finds the content on disk.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A release as the publisher builds it: a real executable and the database.
test::Release elfRelease()
{
    test::Release r;
    // sign-update wants an ELF program in the archive, and the kit's default program is refused as
    // not being one. Tests that must get past this check therefore start from a real executable.
    r.program = readFile(QStringLiteral("/bin/true"));
    return r;
}

// Each test gets its own temporary folder and key pair, removed with the fixture. A fatal failure
// in SetUp keeps the test body from running, so the bodies can rely on both keys being there.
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
        // The capture runs up to the next white space, so the key comes out without the line end
        // that follows it.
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
    // The struct keyword is needed because stat names a function as well as a type.
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(privateKey()).constData(), &st), 0);
    // The mask drops the file type bits and leaves the nine permission bits. 0600 lets the owner
    // read and write and gives group and others nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(QFile::exists(keys + QStringLiteral("/renova-update.pub")));
    const QByteArray before = readFile(privateKey());

    // The second run aims at the same folder. Replacing the key there would cut the publisher off
    // from installations that already hold the first public key, so it must fail and leave the
    // bytes as they were.
    const AdminRun again = admin({ QStringLiteral("keygen"), QStringLiteral("--out"), keys });
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(readFile(privateKey()), before);
}

TEST_F(Publisher, SignedReleaseIsAcceptedWithThePrintedKeyAndThePemFile)
{
    const QString zip = dir.filePath(QStringLiteral("renova.zip"));
    const test::Release release = elfRelease();
    ASSERT_FALSE(release.program.isEmpty());
    ASSERT_TRUE(writeFile(zip, release.zip()));

    const AdminRun r = admin({ QStringLiteral("sign-update"), zip, QStringLiteral("--version"),
        QStringLiteral("2.3.1"), QStringLiteral("--key"), privateKey() });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The sizes it measured, for the publisher to compare with what was built.
    EXPECT_TRUE(r.out.contains(QStringLiteral("db/loc.db: %1 bytes").arg(release.database.size())))
        << r.out.toStdString();
    // Nothing of the check is left beside the archive.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList { QStringLiteral("keys"), QStringLiteral("renova.json"),
            QStringLiteral("renova.json.sig"), QStringLiteral("renova.zip") }));

    const QByteArray manifest = readFile(dir.filePath(QStringLiteral("renova.json")));
    const QByteArray signature = readFile(dir.filePath(QStringLiteral("renova.json.sig")));
    const QString pem = QString::fromLatin1(readFile(keys + QStringLiteral("/renova-update.pub")));
    // An installation may hold the key as the printed base64 or as the whole PEM text, so the same
    // manifest and signature have to pass with both.
    for (const QString &key : { publicKey, pem }) {
        // The installed 2.3 is older than 2.3.1, because a missing part counts as zero: 2.3.0
        // against 2.3.1. The version given as accepted has to match the one that was signed.
        const ReleaseCheck c = ReleaseCheck::run(manifest, signature, key, QStringLiteral("2.3.1"),
            InstalledRelease { QStringLiteral("2.3"), {} });
        // Must stop the test on failure, because the lines below dereference the manifest, which
        // is set only for an accepted release.
        ASSERT_TRUE(c.accepted()) << c.detail.toStdString();
        EXPECT_EQ(c.manifest->version, QStringLiteral("2.3.1"));
        EXPECT_EQ(c.manifest->size, QFileInfo(zip).size());
        // The sizes the entries really unpack to, for the updater to hold them to.
        EXPECT_EQ(c.manifest->entries,
            (QMap<QByteArray, qint64> {
                { "hengsu", release.program.size() }, { "db/loc.db", release.database.size() } }));
    }
}

TEST_F(Publisher, SignUpdateRefusesAKeyOthersCanRead)
{
    const QString zip = dir.filePath(QStringLiteral("renova.zip"));
    ASSERT_TRUE(writeFile(zip, elfRelease().zip()));
    // Adds group read to the owner's rights, making 0640. That single bit has to be enough for a
    // refusal.
    ASSERT_TRUE(QFile::setPermissions(
        privateKey(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));

    const AdminRun r = admin({ QStringLiteral("sign-update"), zip, QStringLiteral("--version"),
        QStringLiteral("2.3.1"), QStringLiteral("--key"), privateKey() });

    EXPECT_EQ(r.code, 1);
    // Exit code 1 is shared by other refusals, so the text is what ties this one to the file's
    // permissions.
    EXPECT_TRUE(r.err.contains(QStringLiteral("other users"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("renova.json"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("renova.json.sig"))));
}

AdminRun init(const QString &programDir, const QString &updateKeyFile)
{
    return admin({ QStringLiteral("init"), QStringLiteral("--dir"), programDir,
        QStringLiteral("--no-knowledge"), QStringLiteral("--update-public-key"), updateKeyFile });
}

// Hidden files are listed too, so a key written under a dotted name would not escape the search.
// The paths start with root and can go straight to readFile.
QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

TEST_F(Publisher, PrivateKeyNeverReachesAnInstallation)
{
    const QString program = dir.filePath(QStringLiteral("prog"));

    // Uses the same folder as the successful init below, so the refused attempt must not leave
    // anything that blocks a second one.
    const AdminRun withPrivate = init(program, privateKey());
    EXPECT_EQ(withPrivate.code, 1);
    EXPECT_TRUE(withPrivate.err.contains(QStringLiteral("private key")))
        << withPrivate.err.toStdString();
    EXPECT_FALSE(QFile::exists(program + QStringLiteral("/db/hengsu.conf")));

    const AdminRun withPublic = init(program, keys + QStringLiteral("/renova-update.pub"));
    ASSERT_EQ(withPublic.code, 0) << withPublic.err.toStdString();
    EXPECT_EQ(InstallSettings::load(program).updatePublicKey, publicKey);
    // The words looked for stand in the header line of a PEM private key, so a copy under some
    // other file name would be found as well.
    for (const QString &file : filesBelow(program)) {
        EXPECT_FALSE(readFile(file).contains("PRIVATE KEY")) << file.toStdString();
    }

    // keygen will not write into the installation's folders either.
    for (const QString &out : { program + QStringLiteral("/db"),
             program + QStringLiteral("/db/keys"), program, program + QStringLiteral("/keys") }) {
        // The targets are the program folder, its db folder and a subfolder of each, so the
        // refusal has to look at parent folders and not just at the path it was given.
        const AdminRun r = admin({ QStringLiteral("keygen"), QStringLiteral("--out"), out });
        EXPECT_EQ(r.code, 1) << out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("installation"))) << r.err.toStdString();
    }
    // Searched again after the refusals, because a key written before the error was reported would
    // still be lying there.
    for (const QString &file : filesBelow(program)) {
        EXPECT_FALSE(file.endsWith(QStringLiteral(".key"))) << file.toStdString();
    }
}

// The body of a PEM file, decoded.
QByteArray pemBody(const QByteArray &pem)
{
    QByteArray b64;
    for (const QByteArray &line : pem.split('\n')) {
        // Leaves out the BEGIN and END lines. Trimming the others also removes a carriage return,
        // so both kinds of line end decode alike.
        if (!line.startsWith("-----"))
            b64 += line.trimmed();
    }
    return QByteArray::fromBase64(b64);
}

TEST_F(Publisher, InitTakesOnlyThePublicKeyFileKeygenWrote)
{
    const QByteArray pub = readFile(keys + QStringLiteral("/renova-update.pub"));
    // PKCS#8 of an Ed25519 key: the 32-byte seed closes the DER.
    const QByteArray seed = pemBody(readFile(privateKey())).right(32);
    ASSERT_EQ(seed.size(), 32);
    // The two bare base64 rows belong together: text without a PEM header does not say whether it
    // holds the private seed or the public key, so init refuses both. The CRLF row shows that line
    // ends alone do not spoil a good file.
    const struct
    {
        const char *name;
        QByteArray text;
        bool taken;
    } cases[] = {
        { "public_pem", pub, true },
        { "public_pem_crlf", QByteArray(pub).replace("\n", "\r\n"), true },
        { "private_seed_base64", seed.toBase64(), false },
        { "public_raw_base64", QByteArray::fromBase64(publicKey.toLatin1()).toBase64(), false },
        { "public_pem_and_more", pub + "\n" + pub, false },
        { "text_before_pem", "publicKey=\n" + pub, false },
        { "private_pem", readFile(privateKey()), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so that a hengsu.conf written for an accepted key cannot be
        // mistaken for the result of a later refusal.
        QTemporaryDir scratch;
        const QString program = scratch.filePath(QStringLiteral("prog"));
        const QString file = scratch.filePath(QStringLiteral("key"));
        ASSERT_TRUE(writeFile(file, c.text));
        const AdminRun r = init(program, file);
        EXPECT_EQ(r.code, c.taken ? 0 : 1) << r.err.toStdString();
        EXPECT_EQ(QFile::exists(program + QStringLiteral("/db/hengsu.conf")), c.taken);
        if (c.taken) {
            EXPECT_EQ(InstallSettings::load(program).updatePublicKey, publicKey);
        }
    }
}

// An installation just set up by init, updated from staged signed releases.
TEST(FreshInstallation, InstallsOnlyNewerReleasesOrTheVeryBuildInstalled)
{
    test::ensureCoreApplication();
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("prog"));
    const QString pub = dir.filePath(QStringLiteral("update.pub"));
    // The installation gets the public key that matches the kit's signing key, so the releases
    // staged below pass the signature check and are judged on version and build.
    ASSERT_TRUE(writeFile(pub, test::trustedPublicKeyPem().toLatin1()));
    const AdminRun r = init(program, pub);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    const UpdateLayout layout { program };
    const QString shipped = InstalledRelease::shippedVersion();
    const SetIni ini(layout.dbDir());
    EXPECT_EQ(ini.read(QStringLiteral("Version"), QStringLiteral("installed")), shipped);

    test::RecordingSink sink;
    test::FakeFinder finder;
    test::RecordingLauncher launcher;
    FixedClock clock(QDateTime(QDate(2025, 6, 1), QTime(8, 0)));
    Updater updater({ program, QStringLiteral("http://127.0.0.1:9/"),
                        InstallSettings::load(program).updatePublicKey },
        { sink, finder, launcher, clock });
    // What the main program does when the server row names a version: record
    // it as accepted and start the updater.
    const auto offer = [&](const QByteArray &zip, const QString &version) {
        // The accepted version is recorded first, because a release that differs from it is turned
        // down as another version before its age is looked at.
        EXPECT_TRUE(ini.write(QStringLiteral("Version"), QStringLiteral("version"), version));
        test::stage(layout, test::signRelease(zip, version));
        sink.clear();
        updater.installStep();
        // With no message at all this gives an empty string, so the comparison fails instead of
        // reading past the end of the list.
        return sink.texts().value(0);
    };
    // One more part makes a version higher, as 1.0.1 is above 1.0, so this stays newer whatever
    // version is shipped.
    const QString newer = shipped + QStringLiteral(".1");
    // Kept and offered twice below. A repair is recognised by the archive's SHA-256, so the second
    // offer has to carry the very same bytes.
    const QByteArray build = test::Release().zip();
    test::Release other;
    other.program = test::programScript(QStringLiteral("other"));
    const QByteArray otherBuild = other.zip();

    const QByteArray databaseBefore = readFile(layout.database());
    EXPECT_EQ(offer(test::Release().zip(), QStringLiteral("0.0.1")), renova::olderVersion());
    EXPECT_EQ(offer(test::Release().zip(), shipped), renova::sameVersion());
    EXPECT_EQ(readFile(layout.database()), databaseBefore);
    EXPECT_TRUE(launcher.starts.isEmpty());

    EXPECT_EQ(offer(build, newer), renova::updateDone());
    EXPECT_EQ(ini.read(QStringLiteral("Version"), QStringLiteral("installed")), newer);
    // The digest recorded here is what lets the next offer of the same archive through as a
    // repair, while another archive with the same version is refused.
    EXPECT_EQ(ini.read(QStringLiteral("Version"), QStringLiteral("build")).toLatin1(),
        QCryptographicHash::hash(build, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(offer(build, newer), renova::updateDone()); // a repair of the same build
    EXPECT_EQ(offer(otherBuild, newer), renova::sameVersion());
    // One start for the update and one for the repair; the refused offers must not start the
    // program.
    EXPECT_EQ(launcher.starts.size(), 2);
}

struct BadSigning
{
    const char *name;
    // A function, so that the archive is built when its test runs and not while the table is being
    // registered.
    std::function<QByteArray()> zip;
    const char *version;
    // The table expects 2 for a version that cannot be used and 1 for an archive that is refused.
    int code;
    const char *says = ""; // part of the refusal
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
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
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
        BadSigning { "not_a_zip", [] { return QByteArray("plain text"); }, "2.1", 1 },
        BadSigning { "version_part_too_large", [] { return elfRelease().zip(); }, "999999999", 2,
            "at most 9999" },
        BadSigning { "version_too_many_parts", [] { return elfRelease().zip(); }, "1.2.3.4.5", 2,
            "at most 4 parts" },
        BadSigning { "program_not_an_executable", [] { return test::Release().zip(); }, "2.1", 1,
            "not an executable program (ELF) (hengsu is 19 bytes" },
        BadSigning { "database_not_sqlite",
            [] {
                // The program is a real executable here, so the refusal has to come from the
                // database.
                test::Release release = elfRelease();
                release.database = QByteArray(4096, 'x');
                return release.zip();
            },
            "2.1", 1, "not an SQLite file" },
        BadSigning { "database_damaged",
            [] {
                // SQLite's header fills bytes 0 to 99. Overwriting from byte 100 leaves a file
                // that still looks like a database at its start, so the damage shows only when the
                // pages are read.
                test::Release release = elfRelease();
                // Keep the header, wreck the pages behind it.
                for (qsizetype i = 100; i < release.database.size(); ++i)
                    release.database[i] = char(0xA5);
                return release.zip();
            },
            "2.1", 1, "db/loc.db is" },
        BadSigning { "entry_unpacks_to_more_than_declared",
            [] {
                auto release = test::Release();
                // Adds 1,048,576 zero bytes to the database, while the size stated for the entry
                // is set to 4096. Trusting the stated size would let far more be unpacked than was
                // announced.
                release.database += QByteArray(1 << 20, '\0');
                return test::understateSize(release.zip(), "db/loc.db", 4096);
            },
            "2.1", 1 }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace hs
