// hengsu-admin clinic: clinics and their database logins on the central database.

#include "tools/admin_command.h"
#include "tools/admin_options.h"

#include "data/schema/central_access.h"
#include "data/schema/place_db.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

using hs::admin::err;
using hs::admin::out;

void printLogin(const hs::DatabaseLogin &login)
{
    out(QStringLiteral("  Database login: %1").arg(login.login));
    out(QStringLiteral("  Its password:   %1").arg(login.password));
    out(QStringLiteral("The password is shown only this once. A workstation of the clinic joins "
                       "with: hengsu-admin init --join --backend postgres --user %1 "
                       "--password-file FILE ...")
            .arg(login.login));
}

// A new clinic row (as the owner); returns its id or 0.
int addClinic(const hs::InstallSettings &s, const QStringList &values, QString *error)
{
    const QString name = QStringLiteral("hs_clinic_add");
    int id = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        hs::configureServerConnection(db, s, s.database);
        if (!db.open()) {
            *error = hs::unreachableServerText(s, db.lastError());
        } else {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO tcm.shop (name, contactName, tel, address) "
                                     "VALUES (?, ?, ?, ?) RETURNING id"));
            for (const QString &v : values)
                q.addBindValue(v);
            if (q.exec() && q.next())
                id = q.value(0).toInt();
            else
                *error = hs::sqlErrorText(q.lastError());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return id;
}

int runClinic(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Clinics on the central database, each with a database login of its own that reaches "
        "only its own rows.\n"
        "  clinic add --name NAME [--contact NAME] [--tel TEL] [--address TEXT]\n"
        "      a new clinic and its login\n"
        "  clinic role --shop ID    the login of an existing clinic (a new password)\n"
        "  clinic signup-role       the sign-up login (may only sign new clinics up)"));
    p.addHelpOption();
    p.addOptions({
        hs::admin::programDirOption(),
        { QStringLiteral("name"), QStringLiteral("Clinic name."), QStringLiteral("NAME") },
        { QStringLiteral("contact"), QStringLiteral("Contact person."), QStringLiteral("NAME") },
        { QStringLiteral("tel"), QStringLiteral("Contact phone."), QStringLiteral("TEL") },
        { QStringLiteral("address"), QStringLiteral("Address."), QStringLiteral("TEXT") },
        { QStringLiteral("shop"), QStringLiteral("Clinic id."), QStringLiteral("ID") },
    });
    p.addPositionalArgument(QStringLiteral("action"), QStringLiteral("add, role or signup-role"));
    if (const auto done = hs::admin::parseArguments(
            p, QStringLiteral("clinic"), args, hs::admin::Positional::Own))
        return *done;
    const QStringList pos = p.positionalArguments();
    if (pos.size() != 1) {
        err(QStringLiteral("clinic: name one action: add, role or signup-role"));
        return 2;
    }
    hs::InstallSettings s;
    if (!hs::admin::loadInstallation(p, QStringLiteral("clinic"), &s))
        return 1;
    if (s.backend != hs::InstallSettings::Backend::Postgres) {
        err(QStringLiteral("clinic: the installation uses the embedded database, which serves "
                           "one clinic; clinic logins exist on the central database only"));
        return 1;
    }
    QString error;
    hs::DatabaseLogin login;
    const QString action = pos.first();
    if (action == QLatin1String("add")) {
        const QString name = p.value(QStringLiteral("name")).trimmed();
        if (name.isEmpty()) {
            err(QStringLiteral("clinic add: --name is required"));
            return 2;
        }
        const int id = addClinic(s,
            { name, p.value(QStringLiteral("contact")), p.value(QStringLiteral("tel")),
                p.value(QStringLiteral("address")) },
            &error);
        if (id <= 0 || !hs::issueClinicLogin(s, id, &login, &error)) {
            err(QStringLiteral("clinic add: ") + error);
            return 1;
        }
        out(QStringLiteral("Clinic %1 (id %2) added.").arg(name).arg(id));
        printLogin(login);
        return 0;
    }
    if (action == QLatin1String("role")) {
        bool ok = false;
        const int id = p.value(QStringLiteral("shop")).toInt(&ok);
        if (!ok || id <= 0) {
            err(QStringLiteral("clinic role: --shop must be a clinic id"));
            return 2;
        }
        if (!hs::issueClinicLogin(s, id, &login, &error)) {
            err(QStringLiteral("clinic role: ") + error);
            return 1;
        }
        out(QStringLiteral("Clinic %1:").arg(id));
        printLogin(login);
        return 0;
    }
    if (action == QLatin1String("signup-role")) {
        if (!hs::issueSignUpLogin(s, &login, &error)) {
            err(QStringLiteral("clinic signup-role: ") + error);
            return 1;
        }
        out(QStringLiteral("Sign-up login (it may call tcm.hs_sign_up and nothing else):"));
        printLogin(login);
        return 0;
    }
    err(QStringLiteral("clinic: unknown action '%1' (add, role or signup-role)").arg(action));
    return 2;
}

} // namespace

HS_ADMIN_COMMAND("clinic", "clinics on the central database and their own database logins",
    runClinic)
