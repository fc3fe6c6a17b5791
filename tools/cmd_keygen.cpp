// hengsu-admin keygen: the publisher's Ed25519 key pair for signing releases.

#include "tools/admin_command.h"
#include "tools/admin_options.h"

#include "updater/durable_file.h"
#include "updater/ed25519.h"

#include "data/db/install_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using hs::admin::err;
using hs::admin::out;

// Created owner-only from the first byte, and never over an existing file.
bool writeNew(const QString &path, const QByteArray &bytes, mode_t mode, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        *error = QStringLiteral("cannot create %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const bool ok = hs::durable::writeAll(fd, bytes.constData(), bytes.size())
        && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(QFile::encodeName(path).constData());
        *error = QStringLiteral("cannot write %1").arg(path);
    }
    return ok;
}

// The program folder of an installation that holds dir (dir itself, its db/
// or anything below), or nothing. Such folders are copied to workstations:
// the private key must never land there.
std::optional<QString> installationHolding(const QString &dir)
{
    const QString conf = hs::InstallSettings::fileName();
    QString at = QDir::cleanPath(dir);
    for (;;) {
        const QFileInfo here(at);
        if (QFileInfo::exists(at + QStringLiteral("/db/") + conf))
            return at;
        if (here.fileName() == QLatin1String("db") && QFileInfo::exists(at + u'/' + conf))
            return here.absolutePath();
        const QString parent = here.absolutePath();
        if (parent == at)
            return std::nullopt;
        at = parent;
    }
}

int runKeygen(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Creates the key pair that signs update releases: DIR/renova-update.key (private,\n"
        "owner-only; keep it with the publisher, never in an installation) and\n"
        "DIR/renova-update.pub. Prints the public key for the installations' setting\n"
        "[update] publicKey in db/hengsu.conf (or HENGSU_UPDATE_PUBKEY)."));
    p.addHelpOption();
    p.addOption({ QStringLiteral("out"), QStringLiteral("Folder for the two key files."),
        QStringLiteral("DIR") });
    if (const auto done = hs::admin::parseArguments(p, QStringLiteral("keygen"), args))
        return *done;
    if (!p.isSet(QStringLiteral("out")) || !p.positionalArguments().isEmpty()) {
        err(QStringLiteral("keygen: usage: hengsu-admin keygen --out DIR"));
        return 2;
    }
    const QString dir = QFileInfo(p.value(QStringLiteral("out"))).absoluteFilePath();
    if (const auto program = installationHolding(dir)) {
        err(QStringLiteral("keygen: %1 belongs to the installation in %2, whose files are copied "
                           "to workstations; keep the private key elsewhere (with the publisher)")
                .arg(dir, *program));
        return 1;
    }
    const QString privatePath = dir + QStringLiteral("/renova-update.key");
    const QString publicPath = dir + QStringLiteral("/renova-update.pub");
    if (QFileInfo::exists(privatePath) || QFileInfo::exists(publicPath)) {
        err(QStringLiteral("keygen: %1 already holds a key; remove it first or choose another "
                           "folder")
                .arg(dir));
        return 1;
    }
    if (!QFileInfo::exists(dir) && !hs::durable::makePrivateDir(dir)) {
        err(QStringLiteral("keygen: cannot create %1").arg(dir));
        return 1;
    }
    QString error;
    const auto pair = hs::ed25519::generate(&error);
    if (!pair) {
        err(QStringLiteral("keygen: ") + error);
        return 1;
    }
    if (!writeNew(privatePath, pair->privatePem, 0600, &error)
        || !writeNew(publicPath, pair->publicPem, 0644, &error)) {
        err(QStringLiteral("keygen: ") + error);
        return 1;
    }
    if (!hs::durable::syncDir(dir))
        err(QStringLiteral("keygen: warning: cannot sync %1; check the key files").arg(dir));
    out(QStringLiteral("private key: %1 (owner-only; never copy it into an installation)")
            .arg(privatePath));
    out(QStringLiteral("public key:  %1").arg(publicPath));
    out(QStringLiteral("setting [update] publicKey=%1")
            .arg(QString::fromLatin1(pair->publicRaw.toBase64())));
    return 0;
}

} // namespace

HS_ADMIN_COMMAND("keygen", "create the Ed25519 key pair that signs update releases", runKeygen)
