// hengsu-admin init: creates an installation in a program folder.

#include "tools/admin_command.h"
#include "tools/admin_options.h"
#include "tools/knowledge_site.h"

#include "data/db/install_key.h"
#include "data/schema/knowledge_import.h"
#include "data/schema/provision.h"
#include "updater/ed25519.h"
#include "updater/installed_release.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUrl>

namespace {

using hs::admin::err;
using hs::admin::out;

bool readFirstLine(const QString &path, QString *text, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    *text = QString::fromUtf8(f.readLine()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return true;
}

int runInit(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Creates an installation in the program folder: db/hengsu.conf (owner-only, with a fresh "
        "key text unless --key is given), db/set.ini, the tables on the embedded database "
        "(db/*.db) or on a PostgreSQL database, the knowledge data and the template clinic 1."));
    p.addHelpOption();
    p.addOptions({
        hs::admin::programDirOption(),
        { QStringLiteral("demo"),
            QStringLiteral("Also create a demo clinic with one account; its "
                           "credentials are printed once.") },
        { QStringLiteral("force"),
            QStringLiteral("Replace an existing installation. ITS DATA ARE LOST.") },
        { QStringLiteral("join"),
            QStringLiteral("PostgreSQL only: the database is set up already; "
                           "write this workstation's files (needs --key).") },
        { QStringLiteral("key"), QStringLiteral("Cipher key text, 23 ASCII characters."),
            QStringLiteral("TEXT") },
        { QStringLiteral("key-file"),
            QStringLiteral("Read the key text from the first line of FILE."),
            QStringLiteral("FILE") },
        { QStringLiteral("backend"), QStringLiteral("sqlite (default) or postgres."),
            QStringLiteral("KIND"), QStringLiteral("sqlite") },
        { QStringLiteral("host"), QStringLiteral("PostgreSQL host."), QStringLiteral("H") },
        { QStringLiteral("port"), QStringLiteral("PostgreSQL port (default 5432)."),
            QStringLiteral("P"), QStringLiteral("5432") },
        { QStringLiteral("standby-host"),
            QStringLiteral("Host of the server's standby: desks go on with it once it is "
                           "promoted."),
            QStringLiteral("H") },
        { QStringLiteral("standby-port"), QStringLiteral("Port of the standby (default 5432)."),
            QStringLiteral("P"), QStringLiteral("5432") },
        { QStringLiteral("database"), QStringLiteral("PostgreSQL database (created when missing)."),
            QStringLiteral("D") },
        { QStringLiteral("user"), QStringLiteral("PostgreSQL login."), QStringLiteral("U") },
        { QStringLiteral("password-file"), QStringLiteral("Read the login's password from FILE."),
            QStringLiteral("F") },
        { QStringLiteral("site"), QStringLiteral("Base address of the knowledge web site."),
            QStringLiteral("URL") },
        { QStringLiteral("update-public-key"),
            QStringLiteral("Public key file from keygen (renova-update.pub) that update "
                           "archives must be signed with."),
            QStringLiteral("FILE") },
        { QStringLiteral("knowledge"),
            QStringLiteral("Knowledge data folder (default: beside the program, else "
                           "$HENGSU_SOURCE_DIR/knowledge)."),
            QStringLiteral("DIR") },
        { QStringLiteral("no-knowledge"), QStringLiteral("Leave the knowledge tables empty.") },
    });
    if (const auto done = hs::admin::parseArguments(p, QStringLiteral("init"), args))
        return *done;
    if (!p.positionalArguments().isEmpty()) {
        err(QStringLiteral("init: unexpected argument '%1'").arg(p.positionalArguments().first()));
        return 2;
    }

    hs::InstallSettings s;
    s.programDir = hs::admin::programDir(p);
    QString error;

    if (p.isSet(QStringLiteral("key")) && p.isSet(QStringLiteral("key-file"))) {
        err(QStringLiteral("init: give --key or --key-file, not both"));
        return 2;
    }
    if (p.isSet(QStringLiteral("key")))
        s.keyText = p.value(QStringLiteral("key"));
    else if (p.isSet(QStringLiteral("key-file"))
        && !readFirstLine(p.value(QStringLiteral("key-file")), &s.keyText, &error)) {
        err(QStringLiteral("init: ") + error);
        return 1;
    }
    if (p.isSet(QStringLiteral("key")) || p.isSet(QStringLiteral("key-file"))) {
        if (const QString why = hs::checkKeyText(s.keyText); !why.isEmpty()) {
            err(QStringLiteral("init: ") + why);
            return 1;
        }
    }

    const QString backend = p.value(QStringLiteral("backend")).toLower();
    if (backend == QLatin1String("postgres") || backend == QLatin1String("postgresql")) {
        s.backend = hs::InstallSettings::Backend::Postgres;
        s.host = p.value(QStringLiteral("host"));
        s.database = p.value(QStringLiteral("database"));
        s.login = p.value(QStringLiteral("user"));
        bool ok = false;
        s.port = p.value(QStringLiteral("port")).toInt(&ok);
        if (!ok || s.port <= 0 || s.port > 65535) {
            err(QStringLiteral("init: --port must be a port number"));
            return 2;
        }
        s.standbyHost = p.value(QStringLiteral("standby-host"));
        s.standbyPort = p.value(QStringLiteral("standby-port")).toInt(&ok);
        if (!ok || s.standbyPort <= 0 || s.standbyPort > 65535) {
            err(QStringLiteral("init: --standby-port must be a port number"));
            return 2;
        }
        if (s.host.isEmpty() || s.database.isEmpty() || s.login.isEmpty()) {
            err(QStringLiteral("init: --backend postgres needs --host, --database and --user"));
            return 2;
        }
        if (p.isSet(QStringLiteral("password-file"))
            && !readFirstLine(p.value(QStringLiteral("password-file")), &s.password, &error)) {
            err(QStringLiteral("init: ") + error);
            return 1;
        }
    } else if (backend != QLatin1String("sqlite")) {
        err(QStringLiteral("init: --backend is sqlite or postgres"));
        return 2;
    }

    if (p.isSet(QStringLiteral("site"))) {
        const QUrl url(p.value(QStringLiteral("site")), QUrl::StrictMode);
        if (!url.isValid()
            || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
            || url.host().isEmpty()) {
            err(QStringLiteral("init: --site must be an http or https address"));
            return 2;
        }
        s.siteBase = url.toString();
        if (!s.siteBase.endsWith(QLatin1Char('/')))
            s.siteBase.append(QLatin1Char('/'));
    }
    if (p.isSet(QStringLiteral("update-public-key"))) {
        QFile f(p.value(QStringLiteral("update-public-key")));
        if (!f.open(QIODevice::ReadOnly)) {
            err(QStringLiteral("init: cannot read %1: %2").arg(f.fileName(), f.errorString()));
            return 1;
        }
        // db/hengsu.conf is copied to every workstation: a private key given
        // here by mistake must never reach it.
        const QByteArray text = f.read(64 * 1024).trimmed();
        if (text.contains("PRIVATE KEY")) {
            err(QStringLiteral("init: %1 holds a private key; give the public key "
                               "(renova-update.pub). Nothing was written.")
                    .arg(f.fileName()));
            return 1;
        }
        const auto key = hs::ed25519::publicKeyFromPem(text);
        if (!key) {
            err(QStringLiteral("init: %1 is not the Ed25519 public key file keygen writes "
                               "(renova-update.pub, one PEM block \"PUBLIC KEY\"). Nothing was "
                               "written.")
                    .arg(f.fileName()));
            return 1;
        }
        s.updatePublicKey = QString::fromLatin1(key->toBase64());
    }

    hs::ProvisionOptions o;
    o.demo = p.isSet(QStringLiteral("demo"));
    o.force = p.isSet(QStringLiteral("force"));
    o.join = p.isSet(QStringLiteral("join"));
    if (o.force && !o.join && !o.demo) {
        // A replaced installation must still have an account to sign in with.
        o.demo = true;
        out(QStringLiteral("note: --force also creates the demo clinic and its account, so the new "
                           "installation can be signed in to"));
    }
    if (!p.isSet(QStringLiteral("no-knowledge"))) {
        o.knowledgeDir = p.isSet(QStringLiteral("knowledge")) ? p.value(QStringLiteral("knowledge"))
                                                              : hs::defaultKnowledgeDir();
        if (o.knowledgeDir.isEmpty()) {
            err(QStringLiteral("init: no knowledge folder found beside the program; name one with "
                               "--knowledge DIR or pass --no-knowledge"));
            return 1;
        }
    }

    QElapsedTimer timer;
    timer.start();
    const hs::ProvisionResult r = hs::provisionInstallation(s, o);
    for (const QString &note : r.notes)
        out(QStringLiteral("note: ") + note);
    if (!r.ok) {
        err(QStringLiteral("init: ") + r.error);
        return 1;
    }
    // The version set up is the floor: no release older than it, nor another
    // build of it, is installed later.
    if (!hs::InstalledRelease::record(r.settings.dbDir(), hs::programVersion(), &error)) {
        err(QStringLiteral("init: the installation is set up, but the installed version could "
                           "not be recorded (%1); run init --force again")
                .arg(error));
        return 1;
    }
    out(QStringLiteral("Installation created in %1 (%2%3), %4 knowledge rows, %5 ms.")
            .arg(QDir::toNativeSeparators(s.programDir),
                s.backend == hs::InstallSettings::Backend::Postgres
                    ? QStringLiteral("PostgreSQL %1:%2/%3").arg(s.host).arg(s.port).arg(s.database)
                    : QStringLiteral("embedded database in db/"),
                o.join ? QStringLiteral(", joined") : QString())
            .arg(r.knowledge.totalRows())
            .arg(timer.elapsed()));
    // The knowledge pages go with the installation; without a site address of its own
    // the installation opens them from there.
    if (!o.knowledgeDir.isEmpty()) {
        hs::InstallSettings settings = r.settings;
        const QString siteDir = hs::site::InstallationSiteDir(settings);
        QString siteError;
        hs::site::SiteReport report;
        if (!hs::site::WriteKnowledgeSite(o.knowledgeDir, siteDir, &report, &siteError)) {
            err(QStringLiteral("init: the knowledge pages were not written: ") + siteError);
        } else {
            out(QStringLiteral("Knowledge site in %1: %2 syndromes, %3 formulas, %4 herbs.")
                    .arg(QDir::toNativeSeparators(siteDir))
                    .arg(report.syndromes)
                    .arg(report.formulas)
                    .arg(report.herbs));
            if (settings.siteBase.isEmpty()) {
                settings.siteBase = hs::site::SiteBaseOf(siteDir);
                if (!settings.save(&siteError))
                    err(QStringLiteral("init: the site address was not saved: ") + siteError);
            }
        }
    }
    out(QStringLiteral("Settings with the key text: %1 (keep a copy; other workstations need the "
                       "same key).")
            .arg(QDir::toNativeSeparators(
                QDir(r.settings.dbDir()).filePath(hs::InstallSettings::fileName()))));
    if (r.demo) {
        out(QStringLiteral("Demo clinic %1 (id %2), account of %3:")
                .arg(r.demo->shopName)
                .arg(r.demo->shopId)
                .arg(r.demo->name));
        out(QStringLiteral("  用户名: %1").arg(r.demo->userId));
        out(QStringLiteral("  密码:   %1").arg(r.demo->password));
        if (!r.demo->dbLogin.isEmpty()) {
            out(QStringLiteral("  Database login of this clinic's workstations: %1")
                    .arg(r.demo->dbLogin));
            out(QStringLiteral("  Its password: %1").arg(r.demo->dbPassword));
            out(QStringLiteral(
                "  (a workstation joins with init --join --user %1 --password-file FILE)")
                    .arg(r.demo->dbLogin));
        }
        out(QStringLiteral("The passwords are shown only this once."));
    }
    return 0;
}

} // namespace

HS_ADMIN_COMMAND("init",
    "create an installation (embedded or PostgreSQL), optionally with a demo clinic", runInit)
