#pragma once

#include <QString>

namespace hs {

// The installation's own settings: where the central database is, how to sign
// in to it, the key text of the cipher, the knowledge site and the update key.
// They live in db/hengsu.conf (written owner-only by hengsu-admin), never in
// source. Environment variables override single values (for tests):
//   HENGSU_DB_BACKEND (sqlite|postgres), HENGSU_DB_HOST, HENGSU_DB_PORT,
//   HENGSU_DB_STANDBY_HOST, HENGSU_DB_STANDBY_PORT,
//   HENGSU_DB_NAME, HENGSU_DB_USER, HENGSU_DB_PASSWORD, HENGSU_KEY,
//   HENGSU_SITE, HENGSU_UPDATE_PUBKEY.
struct InstallSettings
{
    enum class Backend { Sqlite, Postgres };

    QString programDir;   // folder of the program; its db/ holds the files
    Backend backend = Backend::Sqlite;
    QString host;
    int port = 5432;
    // A standby of the central server (streaming replication): desks list
    // both and sign in to whichever of them takes writes, so they carry on by
    // themselves once the standby is promoted. Empty: no standby.
    QString standbyHost;
    int standbyPort = 5432;
    QString database;
    QString login;
    QString password;
    QString keyText;      // 23 ASCII characters
    QString siteBase;     // knowledge site, ends with "/"
    QString updatePublicKey; // Ed25519 public key, PEM or base64 of the raw 32 bytes

    QString dbDir() const;          // programDir + "/db"
    static QString fileName();      // "hengsu.conf"

    // Reads db/hengsu.conf below programDir and applies the environment.
    // A missing file gives the defaults (embedded SQLite, empty key).
    static InstallSettings load(const QString &programDir, QString *error = nullptr);
    // Writes db/hengsu.conf with owner-only permissions (0600).
    bool save(QString *error = nullptr) const;
};

} // namespace hs
