#pragma once

#include "data/db/db_connection.h"
#include "data/db/install_settings.h"

#include <QString>

namespace hs {

// Who may do what on a central database shared by many clinics.
//
// Roles (PostgreSQL roles are server-wide, so each carries the database name):
//   <db>_owner    no login; owns every schema, table and function.
//   <db>_clinics  no login; the group of every clinic's login. Row-level
//                 security (enabled and forced) lets it reach only the rows
//                 whose shopId is its mapped clinic, reading and writing; its
//                 own shop row read-only; version, knowledge tables read-only;
//                 identity columns and user.pwd out of reach (column grants).
//   <db>_shop<N>  login of clinic N, member of <db>_clinics, mapped to N in
//                 tcm.hs_clinic_role (written by the owner only).
//   <db>_signup   login that may call tcm.hs_sign_up() and nothing else (a new
//                 clinic's first workstation, before it has a login of its own).
// The installing login (the one in the administrator's settings) becomes a
// member of the owner role; it keeps full access through the owner's policies.
// Every clinic login and the sign-up login get the desks' timeouts
// (kServerLockTimeoutMs ... in db_connection.h) as role settings.
// Connection limits until the administrator sets others (tcm.hs_setting).
inline constexpr int kDefaultClinicConnections = 20;
inline constexpr int kDefaultSignUpConnections = 3;
inline constexpr int kDefaultSignUpsPerHour = 10;

struct CentralRoles
{
    QString owner;
    QString clinics;
    QString signup;
    QString clinicLogin(int shopId) const;
};

// The role names of a database; empty names when the database name is too
// long for them.
CentralRoles centralRoles(const QString &database);

// Sets up roles, ownership, row-level security and grants on every schema of
// the central database (tcm, ai_tcm, img and every tcm_<year>). Safe to run
// again: init runs it on a fresh server, upgrade on an existing one, and both
// pick up tables and columns added since.
bool applyCentralAccess(const InstallSettings &settings, QString *error);

// The same for one year archive tcm_<year> made after the installation (the
// archive command calls it once the schema and its table exist).
bool applyArchiveAccess(const InstallSettings &settings, int year, QString *error);

struct DatabaseLogin
{
    QString login;
    QString password; // shown once to the person installing, never stored by the tools
};

// Creates the database login of clinic shopId (or gives it a new password)
// and maps it to the clinic. The password is made at random and sent to the
// server as a SCRAM verifier only.
bool issueClinicLogin(
    const InstallSettings &settings, int shopId, DatabaseLogin *login, QString *error);

// The administrator's limits for the clinics' use of the server.
struct ServerLimits
{
    int clinicConnections = kDefaultClinicConnections;
    int signUpConnections = kDefaultSignUpConnections;
    int signUpsPerHour = kDefaultSignUpsPerHour;
};
bool readServerLimits(const InstallSettings &settings, ServerLimits *limits, QString *error);
// Stores them and applies the connection limits to every existing login.
bool writeServerLimits(const InstallSettings &settings, const ServerLimits &limits, QString *error);

// Creates the sign-up login (or gives it a new password).
bool issueSignUpLogin(const InstallSettings &settings, DatabaseLogin *login, QString *error);

// The login of a connection pooler (PgBouncer) in front of the database:
// <db>_pooler, which may call hs_pool.login_secret(login) and nothing else.
// That function (security definer, owned by the installing login, which must
// be a superuser to read the servers' logins) gives the pooler the SCRAM
// verifier of a clinic login or the sign-up login, so the desks keep their
// own logins through the pooler with no password list kept by hand; it
// answers nothing for a superuser, the administrator or any other login.
// Creates or renews both (a fresh password each time).
bool issuePoolerLogin(const InstallSettings &settings, DatabaseLogin *login, QString *error);

// The replication login <db>_replica of a standby (REPLICATION, no rights on
// any table), created or given a fresh password.
bool issueReplicationLogin(const InstallSettings &settings, DatabaseLogin *login, QString *error);

} // namespace hs
