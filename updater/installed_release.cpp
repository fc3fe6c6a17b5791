#include "updater/installed_release.h"

#include "data/db/program_version.h"
#include "data/db/ini_file.h"
#include "updater/durable_file.h"
#include "updater/version_order.h"

#include <QDir>

namespace hs {

namespace {

const QString kSection = QStringLiteral("Version");

QString setIniPath(const QString &dbDir)
{
    return QDir(dbDir).filePath(QStringLiteral("set.ini"));
}

bool isBuildText(const QByteArray &text)
{
    if (text.size() != 64)
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

bool save(const QString &dbDir, const QList<std::pair<QString, QString>> &values, QString *error)
{
    const QString path = setIniPath(dbDir);
    IniFile ini;
    QString why;
    if (!ini.load(path, &why)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, why);
        return false;
    }
    for (const auto &[key, value] : values)
        ini.setValue(kSection, key, value);
    // Everything in db/ is the owner's alone.
    if (!ini.save(path, &why, QFileDevice::ReadOwner | QFileDevice::WriteOwner, true)) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, why);
        return false;
    }
    if (!durable::syncDir(dbDir)) {
        if (error)
            *error = QStringLiteral("cannot sync %1").arg(dbDir);
        return false;
    }
    return true;
}

} // namespace

QString InstalledRelease::shippedVersion()
{
    return programVersion();
}

InstalledRelease InstalledRelease::read(const QString &dbDir)
{
    InstalledRelease recorded;
    IniFile ini;
    if (ini.load(setIniPath(dbDir))) {
        recorded.version = ini.value(kSection, QStringLiteral("installed")).trimmed();
        recorded.build = ini.value(kSection, QStringLiteral("build")).trimmed().toLatin1();
    }
    if (!isBuildText(recorded.build))
        recorded.build.clear();
    const QString shipped = shippedVersion();
    const auto order = compareVersions(recorded.version, shipped);
    if (!order || *order < 0)
        return InstalledRelease { shipped, {} };
    return recorded;
}

bool InstalledRelease::record(const QString &dbDir, const QString &version, QString *error)
{
    return save(dbDir,
        { { QStringLiteral("installed"), version }, { QStringLiteral("build"), QString() } },
        error);
}

bool InstalledRelease::stamp(
    const QString &dbDir, const InstalledRelease &release, const QDate &today, QString *error)
{
    QList<std::pair<QString, QString>> values {
        { QStringLiteral("upted"), QStringLiteral("1") },
        { QStringLiteral("date"), today.toString(QStringLiteral("yyyyMMdd")) },
    };
    // A release without a version (a damaged journal) leaves the floor alone.
    if (!release.version.isEmpty()) {
        values.append({ QStringLiteral("installed"), release.version });
        values.append({ QStringLiteral("build"), QString::fromLatin1(release.build) });
    }
    return save(dbDir, values, error);
}

} // namespace hs
