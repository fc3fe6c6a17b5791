#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

namespace hs {

// The release installed in a program folder, kept in section "Version" of
// db/set.ini beside the keys the main program reads: "installed" (its
// version) and "build" (the SHA-256 of the archive it came from; empty when
// the installation was set up by hengsu-admin init). It is the floor below
// which no signed release is installed, whatever version the server row
// announces: only a newer version, or the very build installed (a repair).
struct InstalledRelease
{
    QString version;
    QByteArray build;

    bool isEmpty() const { return version.isEmpty(); }

    // The recorded release, or the version this updater was built with when
    // nothing (or something older) is recorded: the updater is never replaced
    // by a release, so its own version is a floor the folder has reached.
    static InstalledRelease read(const QString &dbDir);
    static QString shippedVersion();

    // hengsu-admin init: the version set up becomes the floor (build unknown).
    [[nodiscard]] static bool record(
        const QString &dbDir, const QString &version, QString *error = nullptr);

    // After an install: "upted" = "1", "date" = today as yyyymmdd, and the new
    // floor, in one atomic write of the file (owner-only). On failure the file
    // and its floor are as they were.
    [[nodiscard]] static bool stamp(const QString &dbDir, const InstalledRelease &release,
        const QDate &today, QString *error = nullptr);
};

} // namespace hs
