#include "data/schema/provision.h"

#include "data/db/install_folder.h"

#include "data/db/set_ini.h"
#include "data/schema/demo_visits.h"
#include "data/schema/central_access.h"
#include "data/db/install_key.h"
#include "data/schema/installation.h"
#include "data/db/place_db.h"
#include "data/schema/schema_info.h"
#include "data/schema/new_clinic.h"
#include "data/schema/schema_script.h"
#include "data/text/cipher.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace hs {

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Files of an embedded installation, and the local file of either kind.
// Copies every file of db/ into <program>/db-backup-<yyyyMMdd-hhmmss>/ (owner-only).
bool backupInstallationFolder(const InstallSettings &s, const ProvisionOptions &options,
                              QString *backupDir, QString *error)
{
    const QDateTime now = options.today.isValid()
        ? QDateTime(options.today, QTime::currentTime())
        : QDateTime::currentDateTime();
    const QString base = QDir(s.programDir).filePath(
        QStringLiteral("db-backup-") + now.toString(QStringLiteral("yyyyMMdd-hhmmss")));
    QString dir = base;
    for (int n = 2; QFileInfo::exists(dir); ++n)
        dir = base + QStringLiteral(".%1").arg(n);
    if (!QDir().mkpath(dir) || !QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        *error = QStringLiteral("cannot create the copy folder %1").arg(nativePath(dir));
        return false;
    }
    const QDir from(s.dbDir());
    for (const QString &name : from.entryList(QDir::Files | QDir::Hidden)) {
        const QString target = QDir(dir).filePath(name);
        if (!QFile::copy(from.filePath(name), target)) {
            *error = QStringLiteral("cannot copy %1 to %2; nothing was removed")
                         .arg(nativePath(from.filePath(name)), nativePath(dir));
            return false;
        }
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    *backupDir = dir;
    return true;
}

QStringList localDataFiles(const InstallSettings &s)
{
    const QDir dir(s.dbDir());
    QStringList files;
    const QStringList names
        = dir.entryList({ QStringLiteral("*.db"), QStringLiteral("*.db-wal"),
                            QStringLiteral("*.db-shm"), QStringLiteral("*.db-journal") },
            QDir::Files);
    for (const QString &name : names) {
        const QString place = name.section(QLatin1Char('.'), 0, 0);
        const bool ours = place == QLatin1String("loc")
            || (s.backend == InstallSettings::Backend::Sqlite && PlaceDb::isValidPlace(place));
        if (ours)
            files.append(dir.filePath(name));
    }
    return files;
}

bool writeVersionRow(PlaceDb &tcm, const QString &version, QString *error)
{
    return tcm.exec(QStringLiteral("DELETE FROM version WHERE flag = ?"), { 2 }, error)
        && tcm.exec(QStringLiteral("INSERT INTO version (flag, version) VALUES (?, ?)"),
            { 2, version }, error);
}

// Clinic 1 is the template every new clinic copies its catalogue from; the
// knowledge files may bring its row, otherwise it gets a plain one.
bool ensureTemplateClinic(PlaceDb &tcm, QString *error)
{
    QSqlQuery q(tcm.db());
    q.prepare(QStringLiteral("SELECT id FROM shop WHERE id = ?"));
    q.addBindValue(kTemplateShopId);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    if (q.next())
        return true;
    q.finish();
    if (!tcm.exec(QStringLiteral("INSERT INTO shop (id, name, contactName, tel, address) "
                                 "VALUES (?, ?, ?, ?, ?)"),
            { kTemplateShopId, QStringLiteral("模板中医馆"), QString(QLatin1String("")),
                QString(QLatin1String("")), QString(QLatin1String("")) },
            error))
        return false;
    if (tcm.isPostgres()) {
        // The row number was given, so the server's numbering must move past it.
        return tcm.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), "
                                       "COALESCE((SELECT MAX(id) FROM shop), 0) + 1, false)"),
            { QStringLiteral("shop"), QStringLiteral("id") }, error);
    }
    return true;
}

// The demo clinic signs up the way a new clinic does.
bool createDemoClinic(PlaceDb &tcm, DemoAccount *account, QString *error)
{
    return CreateClinic(tcm,
        { QStringLiteral("衡素示范中医馆"), QStringLiteral("示范医师"),
            QStringLiteral("13800138000"), QStringLiteral("示范路1号") },
        account, error);
}

bool createPlace(const InstallSettings &s, const QString &place, QString *error)
{
    PlaceDb db(s, place);
    if (!db.open(PlaceDb::Mode::Create, error))
        return false;
    int from = 0;
    int to = 0;
    return upgradePlace(db, &from, &to, error);
}

// A workstation may join a central database only when this program knows its
// schema and the key text is the one its data were written with.
bool checkJoinable(const InstallSettings &s, QString *error)
{
    PlaceDb tcm(s, QStringLiteral("tcm"));
    if (!tcm.open(PlaceDb::Mode::Existing, error))
        return false;
    const int at = placeSchemaVersion(tcm, error);
    const int latest = latestSchemaVersion(QStringLiteral("postgres"), QStringLiteral("tcm"));
    if (at < 0)
        return false;
    if (at != latest) {
        *error = QStringLiteral("the central database is at schema version %1, this program at "
                                "%2; run hengsu-admin upgrade first")
                     .arg(at)
                     .arg(latest);
        return false;
    }
    switch (compareInstallationKey(tcm, Cipher(s.keyText), error)) {
    case KeyMatch::Matches:
    case KeyMatch::Unknown:
        return true;
    case KeyMatch::Differs:
        *error = QStringLiteral("the key text is not the one the central database was written "
                                "with; nothing was changed");
        return false;
    case KeyMatch::Failed:
        break;
    }
    return false;
}

// Everything after the tables exist: key checks, version row, knowledge,
// template clinic, demo clinic. Connections end before the caller cleans up.
bool fillInstallation(const InstallSettings &s, const ProvisionOptions &options,
    const QString &version, ProvisionResult *r)
{
    const Cipher cipher(s.keyText);
    {
        PlaceDb tcm(s, QStringLiteral("tcm"));
        if (!tcm.open(PlaceDb::Mode::Existing, &r->error))
            return false;
        if (!options.join
            && (!storeInstallationKeyCheck(tcm, cipher, &r->error)
                || !writeVersionRow(tcm, version, &r->error)))
            return false;
    }
    {
        PlaceDb loc(s, QStringLiteral("loc"));
        if (!loc.open(PlaceDb::Mode::Existing, &r->error)
            || !storeInstallationKeyCheck(loc, cipher, &r->error))
            return false;
    }

    if (!options.knowledgeDir.isEmpty()) {
        KnowledgeImportOptions load;
        load.dir = options.knowledgeDir;
        if (options.join)
            load.places = { QStringLiteral("loc") };
        r->knowledge = importKnowledge(s, load);
        r->notes.append(r->knowledge.notes);
        if (!r->knowledge.ok) {
            r->error = r->knowledge.error;
            return false;
        }
    } else {
        r->notes.append(QStringLiteral("no knowledge folder: the knowledge tables are empty"));
    }

    if (options.join)
        return true;
    PlaceDb tcm(s, QStringLiteral("tcm"));
    if (!tcm.open(PlaceDb::Mode::Existing, &r->error) || !ensureTemplateClinic(tcm, &r->error))
        return false;
    if (options.demo) {
        DemoAccount account;
        if (!createDemoClinic(tcm, &account, &r->error)
            || !addDemoVisits(s, tcm, cipher, account.shopId, account.userId,
                              options.today.isValid() ? options.today : QDate::currentDate(),
                              &r->error))
            return false;
        r->demo = account;
    }
    if (s.backend != InstallSettings::Backend::Postgres)
        return true;
    // Many clinics share the central database: each reaches only its own rows.
    if (!applyCentralAccess(s, &r->error))
        return false;
    if (r->demo) {
        DatabaseLogin login;
        if (!issueClinicLogin(s, r->demo->shopId, &login, &r->error))
            return false;
        r->demo->dbLogin = login.login;
        r->demo->dbPassword = login.password;
    }
    return true;
}

} // namespace

ProvisionResult provisionInstallation(
    const InstallSettings &settings, const ProvisionOptions &options)
{
    ProvisionResult r;
    InstallSettings s = settings;
    const bool central = s.backend == InstallSettings::Backend::Postgres;
    const QDate today = options.today.isValid() ? options.today : QDate::currentDate();
    const QString version
        = options.programVersion.isEmpty() ? programVersion() : options.programVersion;

    if (s.programDir.isEmpty()) {
        r.error = QStringLiteral("no program folder given");
        return r;
    }
    if (options.join && !central) {
        r.error = QStringLiteral("joining needs the central database (--backend postgres)");
        return r;
    }
    if (options.join && options.demo) {
        r.error = QStringLiteral("a joining workstation cannot create the demo clinic; "
                                 "create it with the first workstation's init");
        return r;
    }
    if (s.keyText.isEmpty()) {
        if (options.join) {
            r.error = QStringLiteral("joining needs the key text the central database was "
                                     "written with (--key)");
            return r;
        }
        s.keyText = generateKeyText();
    } else if (const QString why = checkKeyText(s.keyText); !why.isEmpty()) {
        r.error = why;
        return r;
    }
    if (central && (s.host.isEmpty() || s.database.isEmpty() || s.login.isEmpty())) {
        r.error = QStringLiteral("the central database needs a host, a database and a user");
        return r;
    }
    // What is there already.
    const QDir dbDir(s.dbDir());
    const QString confPath = dbDir.filePath(InstallSettings::fileName());
    bool databaseCreated = false;
    if (central && !ensureServerDatabase(s, &databaseCreated, &r.error))
        return r;
    QStringList before;
    if (!existingPlaces(s, &before, &r.error))
        return r;
    QStringList serverPlaces = before;
    serverPlaces.removeAll(QStringLiteral("loc"));
    const bool localThere = QFileInfo::exists(confPath) || !localDataFiles(s).isEmpty();
    const bool serverThere = !serverPlaces.isEmpty();

    if (options.join) {
        if (!serverPlaces.contains(QStringLiteral("tcm"))) {
            r.error
                = QStringLiteral("the database %1 holds no installation to join").arg(s.database);
            return r;
        }
        if (localThere && !options.force) {
            r.error = QStringLiteral("%1 already holds an installation; --force replaces it")
                          .arg(nativePath(dbDir.path()));
            return r;
        }
        if (!checkJoinable(s, &r.error))
            return r;
    } else if ((localThere || serverThere) && !options.force) {
        QStringList what;
        if (QFileInfo::exists(confPath))
            what.append(nativePath(confPath));
        for (const QString &f : localDataFiles(s))
            what.append(nativePath(f));
        if (central && serverThere)
            what.append(QStringLiteral("schemas %1 in database %2")
                            .arg(serverPlaces.join(QStringLiteral(", ")), s.database));
        r.error = QStringLiteral("an installation exists already (%1); nothing was changed. "
                                 "--force replaces it and its data are lost%2")
                      .arg(what.join(QStringLiteral("; ")),
                          central ? QStringLiteral(", or --join sets up one more workstation "
                                                   "on the central database")
                                  : QString());
        return r;
    }

    // Clear what --force replaces, after keeping a dated copy of the old db/.
    if (options.force) {
        if (localThere) {
            QString backup;
            if (!backupInstallationFolder(s, options, &backup, &r.error))
                return r;
            r.notes.append(QStringLiteral("kept a copy of the old db/ in %1").arg(nativePath(backup)));
        }
        for (const QString &f : localDataFiles(s)) {
            if (!QFile::remove(f)) {
                r.error = QStringLiteral("cannot remove %1").arg(nativePath(f));
                return r;
            }
        }
        if (central && !options.join && !dropServerSchemas(s, serverPlaces, &r.error))
            return r;
    }
    if (!dbDir.exists() && !QDir().mkpath(dbDir.path())) {
        r.error = QStringLiteral("cannot create %1").arg(nativePath(dbDir.path()));
        return r;
    }
    if (QString why; !RestrictInstallationFolder(dbDir.path(), &why)) {
        r.error = QStringLiteral("cannot make db/ owner-only: %1").arg(why);
        return r;
    }

    QStringList places;
    if (!options.join) {
        places = { QStringLiteral("tcm"), QStringLiteral("ai_tcm"), QStringLiteral("img") };
        const QList<int> years = options.archiveYears.isEmpty() ? QList<int> { today.year() - 1 }
                                                                : options.archiveYears;
        for (int year : years)
            places.append(PlaceDb::archivePlace(year));
    }
    places.append(QStringLiteral("loc"));

    auto undo = [&]() {
        // Connections are closed by now; remove only what this call made.
        for (const QString &f : localDataFiles(s))
            QFile::remove(f);
        if (central && !options.join) {
            QString ignored;
            dropServerSchemas(s, places, &ignored);
        }
        return r;
    };

    for (const QString &place : places) {
        if (!createPlace(s, place, &r.error)) {
            r.error.prepend(place + QStringLiteral(": "));
            return undo();
        }
    }
    if (!fillInstallation(s, options, version, &r))
        return undo();

    // The settings file comes last: its presence marks a complete installation.
    if (!s.save(&r.error))
        return undo();
    const SetIni ini(s.dbDir());
    // Mark the installed version as current, so the first start does not ask
    // for an update that does not exist.
    if (!ini.write(QStringLiteral("Version"), QStringLiteral("version"), version)
        || !ini.write(QStringLiteral("Version"), QStringLiteral("upted"), QStringLiteral("1"))
        || !ini.write(QStringLiteral("Version"), QStringLiteral("date"),
            today.toString(QStringLiteral("yyyyMMdd")))) {
        r.error = QStringLiteral("cannot write %1").arg(nativePath(ini.path()));
        QFile::remove(confPath);
        return undo();
    }
    if (QString why; !RestrictInstallationFolder(dbDir.path(), &why))
        r.notes.append(QStringLiteral("warning: cannot make every file of db/ owner-only: %1").arg(why));
    if (databaseCreated)
        r.notes.append(QStringLiteral("created the database %1").arg(s.database));
    r.settings = s;
    r.ok = true;
    return r;
}

} // namespace hs
