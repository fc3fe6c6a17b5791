// Release checks that need no folder: version order, signed manifests.

#include "tests/updater/update_testkit.h"
#include "updater/ed25519.h"
#include "updater/release_check.h"
#include "updater/update_manifest.h"
#include "updater/version_order.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace hs {
namespace {

// Checks the order of versions and the judgement on a signed manifest, without folders or a
// network. Two tables drive the tests: one compares pairs of versions, the other hands
// ReleaseCheck a manifest, signature, key and recorded state and expects a verdict. Helpers build
// a valid manifest, so that a row can change the one thing it is about. A last test writes a
// manifest to JSON and parses it back.
struct OrderCase
{
    const char *a;
    const char *b;
    // 1, 0 or -1 for the first version against the second, and no value when either text is not a
    // version.
    std::optional<int> expected;
};

class VersionOrder : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(VersionOrder, ComparesComponentsAsNumbers)
{
    const auto &c = GetParam();
    const auto got = compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
    // Both must agree on whether there is an answer at all. This has to stop the test, because the
    // values are dereferenced next.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.a << " vs " << c.b;
    if (got) {
        EXPECT_EQ(*got, *c.expected) << c.a << " vs " << c.b;
    }
}

// 2.10 is above 2.9 because 10 is greater than 9, where plain text order would say the opposite.
// Missing parts count as zero and outer spaces are ignored, but an empty part, a letter or a sign
// gives no answer.
INSTANTIATE_TEST_SUITE_P(Table, VersionOrder,
    ::testing::Values(OrderCase { "2.10", "2.9", 1 }, OrderCase { "2.9", "2.10", -1 },
        OrderCase { "2.1", "2.1.0", 0 }, OrderCase { " 3.0 ", "3", 0 },
        OrderCase { "1.0", "1.0.1", -1 }, OrderCase { "10.0.0", "9.99.99", 1 },
        OrderCase { "2.x", "2", std::nullopt }, OrderCase { "v2.1", "2.1", std::nullopt },
        OrderCase { "", "1", std::nullopt }, OrderCase { "1..2", "1.2", std::nullopt },
        OrderCase { "-1", "1", std::nullopt }));

const QByteArray kBuild = QCryptographicHash::hash("archive", QCryptographicHash::Sha256).toHex();
const QByteArray kOtherBuild
    = QCryptographicHash::hash("other", QCryptographicHash::Sha256).toHex();

// The archive itself does not exist in these tests, so the size and digest only have to be well
// formed.
UpdateManifest manifestNamed(const QString &version, qint64 size = 1234)
{
    UpdateManifest m;
    m.version = version;
    m.size = size;
    m.sha256 = kBuild;
    m.entries = { { "hengsu", 2000 }, { "db/loc.db", 8192 } };
    return m;
}

QByteArray manifestOf(const QString &version, qint64 size = 1234)
{
    return manifestNamed(version, size).toJson();
}

// A manifest as written before the entry sizes were stated.
QByteArray withoutEntrySizes()
{
    QJsonObject o = QJsonDocument::fromJson(manifestOf(QStringLiteral("2.1"))).object();
    // The row signs the result after this removal, so the signature is good and the refusal comes
    // from reading the manifest.
    o.remove(QStringLiteral("entries"));
    return QJsonDocument(o).toJson();
}

// The 12 prefix bytes and the 32 key bytes make 44, which is 60 characters of base64, so the body
// fits on a single PEM line.
QString pemOfTrustedKey()
{
    // The installation setting may also hold the key as PEM.
    const QByteArray raw = QByteArray::fromBase64(test::trustedPublicKey().toLatin1());
    // SubjectPublicKeyInfo of Ed25519: fixed 12-byte prefix, then the key.
    const QByteArray der = QByteArray::fromHex("302a300506032b6570032100") + raw;
    return QStringLiteral("-----BEGIN PUBLIC KEY-----\n%1\n-----END PUBLIC KEY-----\n")
        .arg(QString::fromLatin1(der.toBase64()));
}

struct ReleaseCase
{
    const char *name;
    std::function<QByteArray()> manifest;
    // Receives the bytes of the manifest so that a row can sign exactly those, sign something
    // else, or ignore them.
    std::function<QByteArray(const QByteArray &manifest)> signature;
    std::function<QString()> key;
    // The version recorded as accepted. When none is recorded, the manifest is not held to one,
    // but it is still compared with the installed version.
    const char *accepted;
    const char *installed;
    ReleaseCheck::Verdict expected;
    QByteArray installedBuild = {};
};

class Release : public ::testing::TestWithParam<ReleaseCase>
{
};

TEST_P(Release, IsJudgedBeforeTheArchiveIsTouched)
{
    const auto &c = GetParam();
    // Built once, so that the bytes that are signed are also the bytes that are checked.
    const QByteArray manifest = c.manifest();
    const ReleaseCheck r
        = ReleaseCheck::run(manifest, c.signature(manifest), c.key(), QString::fromUtf8(c.accepted),
            InstalledRelease { QString::fromUtf8(c.installed), c.installedBuild });
    EXPECT_EQ(r.verdict, c.expected) << r.detail.toStdString();
    // A manifest is handed out just when the release is accepted, so callers cannot act on the
    // content of a refused one. The next line holds the message to the same rule: refused releases
    // have one, accepted ones do not.
    EXPECT_EQ(r.accepted(), r.manifest.has_value());
    EXPECT_EQ(r.message().isEmpty(), r.accepted());
}

const auto good = [] { return manifestOf(QStringLiteral("2.1")); };
const auto signedWell = [](const QByteArray &m) { return test::signWithTrustedKey(m); };
const auto trusted = [] { return test::trustedPublicKey(); };
using V = ReleaseCheck::Verdict;

// The signature is judged before the content: the nonsense manifest has to be well signed to get
// as far as BadManifest. In the replay row the manifest and the accepted version agree on 1.9, yet
// the installed 2.0 still wins. An installed version that cannot be read is refused too, since
// nothing shows that the release is newer.
INSTANTIATE_TEST_SUITE_P(Table, Release,
    ::testing::Values(ReleaseCase { "good", good, signedWell, trusted, "2.1", "2.0", V::Accepted },
        ReleaseCase { "key_as_pem", good, signedWell, pemOfTrustedKey, "2.1", "2.0", V::Accepted },
        ReleaseCase { "nothing_recorded", good, signedWell, trusted, "", "", V::Accepted },
        ReleaseCase { "numeric_order", [] { return manifestOf(QStringLiteral("2.10")); },
            signedWell, trusted, "2.10", "2.9", V::Accepted },
        ReleaseCase {
            "no_key", good, signedWell, [] { return QString(); }, "2.1", "", V::NoPublicKey },
        ReleaseCase { "key_garbage", good, signedWell, [] { return QStringLiteral("abc"); }, "2.1",
            "", V::NoPublicKey },
        ReleaseCase { "signature_missing", good, [](const QByteArray &) { return QByteArray(); },
            trusted, "2.1", "", V::BadSignature },
        ReleaseCase { "signature_garbage", good,
            [](const QByteArray &) { return QByteArray("<html>oops</html>"); }, trusted, "2.1", "",
            V::BadSignature },
        ReleaseCase { "signature_random", good,
            [](const QByteArray &) { return QByteArray(64, 'x').toBase64(); }, trusted, "2.1", "",
            V::BadSignature },
        ReleaseCase { "signature_other_key", good,
            [](const QByteArray &m) { return test::signWithOtherKey(m); }, trusted, "2.1", "",
            V::BadSignature },
        ReleaseCase { "manifest_edited", good,
            [](const QByteArray &m) {
                // Signs a copy that says 2.2 while the check is given the one that says 2.1, as if
                // the manifest had been changed after signing.
                return test::signWithTrustedKey(QByteArray(m).replace("2.1", "2.2"));
            },
            trusted, "2.1", "", V::BadSignature },
        ReleaseCase { "signed_nonsense", [] { return QByteArray("{\"version\":\"2.1\"}"); },
            signedWell, trusted, "2.1", "", V::BadManifest },
        ReleaseCase { "signed_huge_size",
            [] { return manifestOf(QStringLiteral("2.1"), qint64(1) << 40); }, signedWell, trusted,
            "2.1", "", V::BadManifest },
        ReleaseCase {
            "other_than_accepted", good, signedWell, trusted, "2.2", "2.0", V::OtherVersion },
        ReleaseCase {
            "older_than_installed", good, signedWell, trusted, "", "2.2", V::OlderVersion },
        ReleaseCase { "replay_of_accepted_old", [] { return manifestOf(QStringLiteral("1.9")); },
            signedWell, trusted, "1.9", "2.0", V::OlderVersion },
        ReleaseCase { "same_version_other_build", good, signedWell, trusted, "2.1", "2.1",
            V::SameVersion, kOtherBuild },
        ReleaseCase { "same_version_build_unknown", good, signedWell, trusted, "2.1", "2.1",
            V::SameVersion },
        ReleaseCase { "repair_of_the_installed_build", good, signedWell, trusted, "2.1", "2.1",
            V::Accepted, kBuild },
        ReleaseCase { "installed_not_a_version", good, signedWell, trusted, "", "two",
            V::OlderVersion },
        ReleaseCase { "manifest_without_entry_sizes", withoutEntrySizes, signedWell, trusted,
            "2.1", "2.0", V::BadManifest },
        ReleaseCase { "entry_sizes_beyond_the_cap",
            [] {
                UpdateManifest m = manifestNamed(QStringLiteral("2.1"));
                // Replaces the 8192 bytes of the valid manifest. Neither entry is above the cap by
                // itself, but with the 2000 bytes of the program the total is 2000 over it.
                m.entries.insert("db/loc.db", UpdateManifest::kMaxUnpackedSize);
                return m.toJson();
            },
            signedWell, trusted, "2.1", "2.0", V::BadManifest },
        ReleaseCase { "entry_not_installed",
            [] {
                UpdateManifest m = manifestNamed(QStringLiteral("2.1"));
                // The two expected entries are still there; the extra name is enough for a
                // refusal.
                m.entries.insert("readme.txt", 10);
                return m.toJson();
            },
            signedWell, trusted, "2.1", "2.0", V::BadManifest }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Manifest, RoundTripsThroughItsJson)
{
    UpdateManifest m;
    m.version = QStringLiteral("3.0.1");
    m.size = 987654321;
    m.sha256 = QByteArray(64, 'a');
    // The entry of size 0 makes sure that a stated zero comes back as an entry and is not dropped
    // as if it were absent.
    m.entries = { { "hengsu", 5000000 }, { "db/loc.db", 0 } };
    const auto back = UpdateManifest::parse(m.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->version, m.version);
    EXPECT_EQ(back->size, m.size);
    EXPECT_EQ(back->sha256, m.sha256);
    EXPECT_EQ(back->entries, m.entries);
}

} // namespace
} // namespace hs
