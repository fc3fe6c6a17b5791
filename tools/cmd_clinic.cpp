// hengsu-admin clinic: clinics and their database logins on the central database.

#include "tools/admin_command.h"
#include "tools/admin_options.h"

#include "data/schema/central_access.h"
#include "data/schema/new_clinic.h"
#include "data/db/place_db.h"

#include <QRegularExpression>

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

// A new clinic as a sign-up makes it (as the owner): its row, its first
// account and the template clinic's catalogue.
bool addClinic(const hs::InstallSettings &s, const hs::NewClinic &clinic, hs::DemoAccount *account,
    QString *error)
{
    hs::PlaceDb tcm(s, QStringLiteral("tcm"));
    return tcm.open(hs::PlaceDb::Mode::Existing, error)
        && hs::CreateClinic(tcm, clinic, account, error);
}

// The administrator's limits (tcm.hs_setting): shown, and changed where given.
int runLimits(const QCommandLineParser &p, const hs::InstallSettings &s)
{
    hs::ServerLimits limits;
    QString error;
    if (!hs::readServerLimits(s, &limits, &error)) {
        err(QStringLiteral("clinic limits: ") + error);
        return 1;
    }
    bool changed = false;
    const std::pair<const char *, int *> given[] = {
        { "connections", &limits.clinicConnections },
        { "signup-connections", &limits.signUpConnections },
        { "signups-per-hour", &limits.signUpsPerHour },
    };
    for (const auto &[option, value] : given) {
        if (!p.isSet(QLatin1String(option)))
            continue;
        bool ok = false;
        const int v = p.value(QLatin1String(option)).toInt(&ok);
        if (!ok || v < 1 || v > 1000) {
            err(QStringLiteral("clinic limits: --%1 takes a number from 1 to 1000")
                    .arg(QLatin1String(option)));
            return 2;
        }
        *value = v;
        changed = true;
    }
    if (changed && !hs::writeServerLimits(s, limits, &error)) {
        err(QStringLiteral("clinic limits: ") + error);
        return 1;
    }
    out(QStringLiteral("Sessions per clinic login:   %1").arg(limits.clinicConnections));
    out(QStringLiteral("Sessions of the sign-up login: %1").arg(limits.signUpConnections));
    out(QStringLiteral("Sign-ups per hour:            %1").arg(limits.signUpsPerHour));
    return 0;
}

int runClinic(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Clinics on the central database, each with a database login of its own that reaches "
        "only its own rows.\n"
        "  clinic add --name NAME --tel TEL [--contact NAME] [--address TEXT]\n"
        "      a new clinic with its first account (login: TEL), the template's\n"
        "      catalogue and its database login\n"
        "  clinic role --shop ID    the login of an existing clinic (a new password)\n"
        "  clinic signup-role       the sign-up login (may only sign new clinics up)\n"
        "  clinic limits [--connections N] [--signup-connections N] [--signups-per-hour N]\n"
        "      sessions per clinic login and of the sign-up login, sign-ups per hour"));
    p.addHelpOption();
    p.addOptions({
        hs::admin::programDirOption(),
        { QStringLiteral("name"), QStringLiteral("Clinic name."), QStringLiteral("NAME") },
        { QStringLiteral("contact"), QStringLiteral("Contact person."), QStringLiteral("NAME") },
        { QStringLiteral("tel"), QStringLiteral("Contact phone."), QStringLiteral("TEL") },
        { QStringLiteral("address"), QStringLiteral("Address."), QStringLiteral("TEXT") },
        { QStringLiteral("shop"), QStringLiteral("Clinic id."), QStringLiteral("ID") },
        { QStringLiteral("connections"), QStringLiteral("Sessions one clinic login may hold."),
            QStringLiteral("N") },
        { QStringLiteral("signup-connections"),
            QStringLiteral("Sessions the sign-up login may hold."), QStringLiteral("N") },
        { QStringLiteral("signups-per-hour"),
            QStringLiteral("New clinics the server signs up in one hour."), QStringLiteral("N") },
    });
    p.addPositionalArgument(QStringLiteral("action"), QStringLiteral("add, role, signup-role or limits"));
    if (const auto done = hs::admin::parseArguments(
            p, QStringLiteral("clinic"), args, hs::admin::Positional::Own))
        return *done;
    const QStringList pos = p.positionalArguments();
    if (pos.size() != 1) {
        err(QStringLiteral("clinic: name one action: add, role, signup-role or limits"));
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
        hs::NewClinic clinic { p.value(QStringLiteral("name")).trimmed(),
            p.value(QStringLiteral("contact")).trimmed(), p.value(QStringLiteral("tel")).trimmed(),
            p.value(QStringLiteral("address")).trimmed() };
        if (clinic.name.isEmpty() || clinic.name.size() > 20) {
            err(QStringLiteral("clinic add: --name takes the clinic's name (1 to 20 characters)"));
            return 2;
        }
        // The telephone is the first account's login name.
        static const QRegularExpression mobile(QStringLiteral("^[0-9]{11}$"));
        if (!mobile.match(clinic.tel).hasMatch()) {
            err(QStringLiteral("clinic add: --tel takes the clinic's mobile number (11 digits); "
                               "it is the first account's login name"));
            return 2;
        }
        if (clinic.contactName.isEmpty())
            clinic.contactName = clinic.name;
        hs::DemoAccount account;
        if (!addClinic(s, clinic, &account, &error)
            || !hs::issueClinicLogin(s, account.shopId, &login, &error)) {
            err(QStringLiteral("clinic add: ") + error);
            return 1;
        }
        out(QStringLiteral("Clinic %1 (id %2) added, with the template's catalogue; account of %3:")
                .arg(clinic.name)
                .arg(account.shopId)
                .arg(account.name));
        out(QStringLiteral("  用户名: %1").arg(account.userId));
        out(QStringLiteral("  密码:   %1").arg(account.password));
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
    if (action == QLatin1String("limits"))
        return runLimits(p, s);
    err(QStringLiteral("clinic: unknown action '%1' (add, role, signup-role or limits)")
            .arg(action));
    return 2;
}

} // namespace

HS_ADMIN_COMMAND("clinic", "clinics on the central database and their own database logins",
    runClinic)
