// hengsu-admin sign-update: the signed manifest published beside a release.

#include "tools/admin_command.h"
#include "tools/admin_options.h"

#include "updater/archive_stager.h"
#include "updater/durable_file.h"
#include "updater/ed25519.h"
#include "updater/installer.h"
#include "updater/update_layout.h"
#include "updater/update_manifest.h"
#include "updater/version_order.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using hs::admin::err;
using hs::admin::out;

// What the installations will run and open: the program must be an ELF
// executable and loc.db a whole SQLite database. Both are unpacked beside the
// archive (the same unpacking the updater does) and checked there.
bool checkContents(const QString &archive, const QMap<QByteArray, qint64> &sizes, QString *error)
{
    const QString program = hs::UpdateLayout::programName();
    const QString database = hs::UpdateLayout::databaseEntry();
    const QString measured = QStringLiteral("%1 is %2 bytes, %3 is %4 bytes")
                                 .arg(program)
                                 .arg(sizes.value(program.toUtf8()))
                                 .arg(database)
                                 .arg(sizes.value(database.toUtf8()));
    QTemporaryDir scratch(
        QFileInfo(archive).absolutePath() + QStringLiteral("/.sign-update-XXXXXX"));
    if (!scratch.isValid()) {
        *error = QStringLiteral("cannot unpack beside the archive: %1").arg(scratch.errorString());
        return false;
    }
    const int fd = ::open(QFile::encodeName(archive).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("cannot read the archive");
        return false;
    }
    QString why;
    const bool unpacked = hs::ArchiveStager::extract(fd, scratch.path(), sizes, &why);
    ::close(fd);
    if (!unpacked) {
        *error = QStringLiteral("%1 (%2)").arg(why, measured);
        return false;
    }
    QFile exe(scratch.filePath(program));
    if (!exe.open(QIODevice::ReadOnly)
        || exe.read(4)
            != QByteArray("\x7f"
                          "ELF",
                4)) {
        *error
            = QStringLiteral("%1 is not an executable program (ELF) (%2)").arg(program, measured);
        return false;
    }
    if (!hs::Installer::checkDatabase(scratch.filePath(database), &why)) {
        *error = QStringLiteral("%1 (%2)").arg(why, measured);
        return false;
    }
    return true;
}

int runSignUpdate(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Checks a release archive (only 'hengsu', 'db/' and 'db/loc.db') and writes beside\n"
        "it renova.json (version, byte size, SHA-256, the size each entry unpacks to) and\n"
        "renova.json.sig (Ed25519 signature of renova.json, base64). Publish all three\n"
        "under <site>/upt/. The private key file must be readable by its owner only."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("archive"), QStringLiteral("The release renova.zip."));
    p.addOption({ QStringLiteral("version"), QStringLiteral("Release version, e.g. 2.3.1."),
        QStringLiteral("V") });
    p.addOption({ QStringLiteral("key"), QStringLiteral("Private key from keygen."),
        QStringLiteral("PRIVATE") });
    if (const auto done = hs::admin::parseArguments(
            p, QStringLiteral("sign-update"), args, hs::admin::Positional::Own))
        return *done;
    if (p.positionalArguments().size() != 1 || !p.isSet(QStringLiteral("version"))
        || !p.isSet(QStringLiteral("key"))) {
        err(QStringLiteral("sign-update: usage: hengsu-admin sign-update renova.zip "
                           "--version V --key PRIVATE"));
        return 2;
    }
    const QString archive = QFileInfo(p.positionalArguments().first()).absoluteFilePath();
    const QString version = p.value(QStringLiteral("version")).trimmed();
    if (!hs::isReleaseVersion(version)) {
        err(QStringLiteral("sign-update: version '%1' is not a dotted number such as 2.3.1 "
                           "(at most %2 parts, each at most %3)")
                .arg(version)
                .arg(hs::kMaxReleaseParts)
                .arg(hs::kMaxReleasePart));
        return 2;
    }
    QString error;
    QMap<QByteArray, qint64> sizes;
    if (!hs::ArchiveStager::inspect(archive, &sizes, &error)) {
        err(QStringLiteral("sign-update: %1: %2").arg(archive, error));
        return 1;
    }
    if (!checkContents(archive, sizes, &error)) {
        err(QStringLiteral("sign-update: %1: %2; nothing was signed").arg(archive, error));
        return 1;
    }
    QFile keyFile(p.value(QStringLiteral("key")));
    if (!keyFile.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("sign-update: cannot read %1").arg(keyFile.fileName()));
        return 1;
    }
    // A key others can read may already be theirs: nothing is signed with it.
    struct stat keyStat
    {
    };
    if (::fstat(keyFile.handle(), &keyStat) != 0 || (keyStat.st_mode & 0077) != 0) {
        err(QStringLiteral("sign-update: %1 can be read or changed by other users; nothing was "
                           "signed. Make it owner-only (chmod 600) if it has not left your "
                           "hands, or make a new key pair")
                .arg(keyFile.fileName()));
        return 1;
    }
    const QByteArray privatePem = keyFile.readAll();

    const int fd = ::open(QFile::encodeName(archive).constData(), O_RDONLY | O_CLOEXEC);
    qint64 size = 0;
    const auto digest = fd >= 0 ? hs::durable::sha256Hex(fd, &size) : std::nullopt;
    if (fd >= 0)
        ::close(fd);
    if (!digest || size < 1 || size > hs::UpdateManifest::kMaxArchiveSize) {
        err(QStringLiteral("sign-update: cannot read %1 or its size is out of range").arg(archive));
        return 1;
    }
    hs::UpdateManifest manifest;
    manifest.version = version;
    manifest.size = size;
    manifest.sha256 = *digest;
    manifest.entries = sizes;
    const QByteArray json = manifest.toJson();
    const auto signature = hs::ed25519::sign(privatePem, json, &error);
    if (!signature) {
        err(QStringLiteral("sign-update: ") + error);
        return 1;
    }
    const QString dir = QFileInfo(archive).absolutePath();
    const QString manifestPath = dir + QStringLiteral("/renova.json");
    const QString signaturePath = manifestPath + QStringLiteral(".sig");
    if (!hs::durable::writeAtomic(manifestPath, json)
        || !hs::durable::writeAtomic(signaturePath, hs::ed25519::encodeSignature(*signature))) {
        err(QStringLiteral("sign-update: cannot write into %1").arg(dir));
        return 1;
    }
    // Published files are world-readable.
    const auto published = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
        | QFileDevice::ReadOther;
    if (!QFile::setPermissions(manifestPath, published)
        || !QFile::setPermissions(signaturePath, published))
        err(QStringLiteral("sign-update: warning: cannot make %1 and its signature readable for "
                           "the web server")
                .arg(manifestPath));
    out(QStringLiteral("%1: version %2, %3 bytes, sha256 %4, unpacks to %5 bytes")
            .arg(QFileInfo(archive).fileName(), version)
            .arg(size)
            .arg(QString::fromLatin1(*digest))
            .arg(manifest.unpackedSize()));
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
        out(QStringLiteral("  %1: %2 bytes").arg(QString::fromUtf8(it.key())).arg(it.value()));
    out(QStringLiteral("wrote %1 and %2").arg(manifestPath, signaturePath));
    return 0;
}

} // namespace

HS_ADMIN_COMMAND("sign-update", "write the signed manifest of an update archive", runSignUpdate)
