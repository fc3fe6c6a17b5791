#include "data/schema/central_access.h"

#include "data/db/place_db.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <libpq-fe.h>

#include <atomic>

namespace hs {

namespace {

Q_LOGGING_CATEGORY(lcAccess, "hengsu.schema.access")

// PostgreSQL cuts names at 63 bytes; the longest suffix is "_shop" + 10 digits.
constexpr int kMaxDatabaseName = 63 - 15;

const QString kClinicPolicy = QStringLiteral("hs_clinic_rows");
const QString kOwnerPolicy = QStringLiteral("hs_owner_rows");
const QString kClinicOf = QStringLiteral("(SELECT tcm.hs_clinic_shop())");

QString ident(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString literal(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// A connection of the installing login to the central database, open for
// the object's life, every statement in one transaction.
class AdminSession
{
public:
    explicit AdminSession(const InstallSettings &settings)
    {
        static std::atomic<int> counter { 0 };
        m_name = QStringLiteral("hs_access_%1").arg(++counter);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        configureServerConnection(db, settings, settings.database);
        if (!db.open())
            m_error = unreachableServerText(settings, db.lastError());
        else if (!db.transaction())
            m_error = sqlErrorText(db.lastError());
        else
            exec(QStringLiteral("SET LOCAL client_min_messages = warning"));
    }
    ~AdminSession()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen() && !m_committed)
                db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

    QString error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    bool exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(db());
        bool ok = true;
        if (values.isEmpty()) {
            ok = q.exec(sql);
        } else {
            ok = q.prepare(sql);
            for (const QVariant &v : values)
                q.addBindValue(v);
            ok = ok && q.exec();
        }
        if (!ok) {
            m_error = sqlErrorText(q.lastError());
            qCWarning(lcAccess) << "access setup failed:" << m_error;
        }
        return ok;
    }

    QStringList column(const QString &sql, const QVariantList &values = {})
    {
        QStringList out;
        QSqlQuery q(db());
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            m_error = sqlErrorText(q.lastError());
            return out;
        }
        while (q.next())
            out.append(q.value(0).toString());
        return out;
    }

    bool commit()
    {
        if (db().commit()) {
            m_committed = true;
            return true;
        }
        m_error = sqlErrorText(db().lastError());
        return false;
    }

    // The SCRAM verifier of a password, made here so the password itself
    // never travels in a statement (nor lands in a server log).
    QString verifier(const QString &role, const QString &password)
    {
        const QVariant handle = db().driver()->handle();
        PGconn *conn = nullptr;
        if (handle.isValid()
            && (qstrcmp(handle.typeName(), "PGconn*") == 0
                || qstrcmp(handle.typeName(), "pg_conn*") == 0))
            conn = *static_cast<PGconn *const *>(handle.constData());
        if (!conn) {
            m_error = QStringLiteral("no PostgreSQL connection to encrypt the password with");
            return {};
        }
        char *made = PQencryptPasswordConn(
            conn, password.toUtf8().constData(), role.toUtf8().constData(), "scram-sha-256");
        if (!made) {
            m_error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
            return {};
        }
        const QString text = QString::fromUtf8(made);
        PQfreemem(made);
        return text;
    }

private:
    QString m_name;
    QString m_error;
    bool m_committed = false;
};

bool ensureRole(AdminSession &s, const QString &role, const QString &options)
{
    const QStringList there
        = s.column(QStringLiteral("SELECT rolname FROM pg_roles WHERE rolname = ?"), { role });
    if (!s.error().isEmpty())
        return false;
    if (!there.isEmpty())
        return true;
    return s.exec(QStringLiteral("CREATE ROLE %1 %2").arg(ident(role), options));
}

bool ensureRoles(AdminSession &s, const CentralRoles &roles)
{
    if (!ensureRole(s, roles.owner, QStringLiteral("NOLOGIN"))
        || !ensureRole(s, roles.clinics, QStringLiteral("NOLOGIN"))
        || !ensureRole(s, roles.signup, QStringLiteral("NOLOGIN")))
        return false;
    // The installing login acts for the owner (ownership changes need it).
    const QStringList member = s.column(
        QStringLiteral("SELECT 1 WHERE pg_has_role(current_user, ?, 'MEMBER')"), { roles.owner });
    if (!s.error().isEmpty())
        return false;
    return !member.isEmpty()
        || s.exec(QStringLiteral("GRANT %1 TO CURRENT_USER").arg(ident(roles.owner)));
}

struct Column
{
    QString name;
    bool identity = false;
};

QList<Column> columnsOf(AdminSession &s, const QString &schema, const QString &table)
{
    QList<Column> cols;
    QSqlQuery q(s.db());
    q.prepare(QStringLiteral("SELECT column_name, is_identity FROM information_schema.columns "
                             "WHERE table_schema = ? AND table_name = ? ORDER BY ordinal_position"));
    q.addBindValue(schema);
    q.addBindValue(table);
    if (q.exec()) {
        while (q.next())
            cols.append({ q.value(0).toString(), q.value(1).toString() == QLatin1String("YES") });
    }
    return cols;
}

QString columnList(const QList<Column> &cols, bool withIdentity, const QStringList &without = {})
{
    QStringList names;
    for (const Column &c : cols) {
        if ((c.identity && !withIdentity) || without.contains(c.name))
            continue;
        names.append(ident(c.name));
    }
    return names.join(QStringLiteral(", "));
}

enum class ClinicUse {
    ReadOnly, // knowledge, version, the tools' own tables
    Hidden, // hs_clinic_role and the owner's other tables
    OwnRow, // shop: the clinic's own row, read-only
    OwnRows, // clinic data: own rows, read and write
    OwnRowsArchive, // an earlier year's visits: own rows, read and follow-up notes
};

ClinicUse useOf(const QString &schema, const QString &table, const QList<Column> &cols)
{
    const bool hasShop = std::any_of(
        cols.begin(), cols.end(), [](const Column &c) { return c.name == QLatin1String("shopid"); });
    if (schema == QLatin1String("ai_tcm"))
        return ClinicUse::ReadOnly;
    static const QStringList kOwnerOnly { QStringLiteral("hs_clinic_role"),
        QStringLiteral("hs_archive_run"), QStringLiteral("hs_setting"),
        QStringLiteral("hs_sign_up_log"), QStringLiteral("hs_sign_in_failure") };
    if (schema == QLatin1String("tcm") && kOwnerOnly.contains(table))
        return ClinicUse::Hidden;
    if (schema == QLatin1String("tcm") && table == QLatin1String("shop"))
        return ClinicUse::OwnRow;
    if (!hasShop)
        return ClinicUse::ReadOnly;
    return PlaceDb::isArchivePlace(schema) ? ClinicUse::OwnRowsArchive : ClinicUse::OwnRows;
}

bool secureTable(
    AdminSession &s, const CentralRoles &roles, const QString &schema, const QString &table)
{
    const QString t = ident(schema) + QLatin1Char('.') + ident(table);
    const QString clinics = ident(roles.clinics);
    const QString owner = ident(roles.owner);
    const QList<Column> cols = columnsOf(s, schema, table);
    if (cols.isEmpty()) {
        return true; // a view or a table gone meanwhile
    }
    if (!s.exec(QStringLiteral("ALTER TABLE %1 OWNER TO %2").arg(t, owner))
        || !s.exec(QStringLiteral("REVOKE ALL ON %1 FROM PUBLIC, %2, %3")
                       .arg(t, clinics, ident(roles.signup))))
        return false;
    const ClinicUse use = useOf(schema, table, cols);
    // A desk joining with the sign-up login checks the schema version and
    // the key text.
    if (schema == QLatin1String("tcm")
        && (table == QLatin1String("hs_schema_version") || table == QLatin1String("hs_meta"))
        && !s.exec(QStringLiteral("GRANT SELECT ON %1 TO %2").arg(t, ident(roles.signup))))
        return false;
    switch (use) {
    case ClinicUse::Hidden:
        return true;
    case ClinicUse::ReadOnly:
        return s.exec(QStringLiteral("GRANT SELECT ON %1 TO %2").arg(t, clinics));
    case ClinicUse::OwnRow:
    case ClinicUse::OwnRows:
    case ClinicUse::OwnRowsArchive:
        break;
    }
    const QString key = use == ClinicUse::OwnRow ? QStringLiteral("id") : QStringLiteral("shopid");
    const QString mine = QStringLiteral("%1 = %2").arg(ident(key), kClinicOf);
    if (!s.exec(QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(t))
        || !s.exec(QStringLiteral("ALTER TABLE %1 FORCE ROW LEVEL SECURITY").arg(t))
        || !s.exec(QStringLiteral("DROP POLICY IF EXISTS %1 ON %2").arg(kClinicPolicy, t))
        || !s.exec(QStringLiteral("DROP POLICY IF EXISTS %1 ON %2").arg(kOwnerPolicy, t))
        || !s.exec(QStringLiteral("CREATE POLICY %1 ON %2 TO %3 USING (true) WITH CHECK (true)")
                       .arg(kOwnerPolicy, t, owner)))
        return false;
    if (use == ClinicUse::OwnRow) {
        return s.exec(QStringLiteral("CREATE POLICY %1 ON %2 FOR SELECT TO %3 USING (%4)")
                          .arg(kClinicPolicy, t, clinics, mine))
            && s.exec(QStringLiteral("GRANT SELECT ON %1 TO %2").arg(t, clinics));
    }
    // A visit number carries its clinic's id ("yymmdd_" + id of at least five
    // digits + "hhmmss"): a clinic cannot write numbers of another clinic's form.
    const QString written = table == QLatin1String("his_reg_a")
        ? QStringLiteral("%1 AND outpatnum ~ ('^[0-9]{6}_' || lpad(shopid::text, "
                         "greatest(5, length(shopid::text)), '0') || '[0-9]{6}$')")
              .arg(mine)
        : mine;
    if (!s.exec(QStringLiteral("CREATE POLICY %1 ON %2 TO %3 USING (%4) WITH CHECK (%5)")
                    .arg(kClinicPolicy, t, clinics, mine, written)))
        return false;
    // Stored passwords are checked by the server's functions only, and
    // written by them only, as is the account type (the sign-up's owner).
    const bool accounts = table == QLatin1String("user");
    const QString readable
        = columnList(cols, true, accounts ? QStringList { QStringLiteral("pwd") } : QStringList {});
    const QString writable = columnList(cols, false,
        accounts ? QStringList { QStringLiteral("pwd"), QStringLiteral("type") } : QStringList {});
    // An earlier year's visit takes a follow-up note, nothing else.
    const QString updatable
        = use == ClinicUse::OwnRowsArchive ? QStringLiteral("returnphone") : writable;
    if (!s.exec(QStringLiteral("GRANT SELECT (%1) ON %2 TO %3").arg(readable, t, clinics))
        || !s.exec(QStringLiteral("GRANT UPDATE (%1) ON %2 TO %3").arg(updatable, t, clinics)))
        return false;
    // No table-wide write right at all (no workstation deletes rows): with
    // column rights only, LOCK TABLE beyond ACCESS SHARE is refused, so no
    // clinic can lock a shared table against the others.
    if (use == ClinicUse::OwnRowsArchive)
        return true;
    return s.exec(QStringLiteral("GRANT INSERT (%1) ON %2 TO %3").arg(writable, t, clinics));
}

bool secureSchema(AdminSession &s, const CentralRoles &roles, const QString &schema)
{
    if (!s.exec(QStringLiteral("ALTER SCHEMA %1 OWNER TO %2").arg(ident(schema), ident(roles.owner)))
        || !s.exec(QStringLiteral("REVOKE ALL ON SCHEMA %1 FROM PUBLIC").arg(ident(schema)))
        || !s.exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2")
                       .arg(ident(schema), ident(roles.clinics))))
        return false;
    const QStringList tables = s.column(
        QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = ? ORDER BY tablename"),
        { schema });
    if (!s.error().isEmpty())
        return false;
    for (const QString &table : tables) {
        if (!secureTable(s, roles, schema, table))
            return false;
    }
    return true;
}

// The functions of tcm belong to the owner. The clinics may call those of
// sign-in, password change, the login-name check and the clinic lookup, and
// sign a new clinic up from their login window; the sign-up login may only
// sign up.
bool secureFunctions(AdminSession &s, const CentralRoles &roles)
{
    const QStringList functions = s.column(QStringLiteral(
        "SELECT p.oid::regprocedure::text FROM pg_proc p JOIN pg_namespace n "
        "ON n.oid = p.pronamespace WHERE n.nspname = 'tcm'"));
    if (!s.error().isEmpty())
        return false;
    for (const QString &f : functions) {
        // regprocedure text is the server's own quoting of the signature.
        if (!s.exec(QStringLiteral("ALTER FUNCTION %1 OWNER TO %2").arg(f, ident(roles.owner)))
            || !s.exec(QStringLiteral("REVOKE ALL ON FUNCTION %1 FROM PUBLIC").arg(f)))
            return false;
        const QString name = f.section(QLatin1Char('('), 0, 0).section(QLatin1Char('.'), -1);
        QStringList grantees;
        if (name == QLatin1String("hs_clinic_shop") || name == QLatin1String("hs_sign_in")
            || name == QLatin1String("hs_sign_in_method")
            || name == QLatin1String("hs_change_password")
            || name == QLatin1String("hs_set_password")
            || name == QLatin1String("hs_login_taken"))
            grantees = { roles.clinics };
        else if (name == QLatin1String("hs_sign_up"))
            grantees = { roles.clinics, roles.signup };
        for (const QString &grantee : std::as_const(grantees)) {
            if (!s.exec(QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2").arg(f, ident(grantee))))
                return false;
        }
    }
    return s.exec(QStringLiteral("GRANT USAGE ON SCHEMA tcm TO %1").arg(ident(roles.signup)));
}

bool checkNames(const InstallSettings &settings, const CentralRoles &roles, QString *error)
{
    if (settings.backend != InstallSettings::Backend::Postgres) {
        *error = QStringLiteral("clinic logins exist on the central database only");
        return false;
    }
    if (roles.owner.isEmpty()) {
        *error = QStringLiteral("the database name %1 is too long for its role names (at most "
                                "%2 characters)")
                     .arg(settings.database)
                     .arg(kMaxDatabaseName);
        return false;
    }
    return true;
}

QString randomPassword()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    constexpr int size = sizeof(alphabet) - 1;
    QString password;
    for (int i = 0; i < 24; ++i)
        password.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(size)]));
    return password;
}

// The administrator's setting `name` (tcm.hs_setting), or `fallback` on a
// database that has none yet.
int serverSetting(AdminSession &s, const QString &name, int fallback)
{
    const QStringList there = s.column(
        QStringLiteral("SELECT 1 FROM pg_tables WHERE schemaname = 'tcm' "
                       "AND tablename = 'hs_setting'"));
    if (there.isEmpty())
        return fallback;
    const QStringList value
        = s.column(QStringLiteral("SELECT value FROM tcm.hs_setting WHERE name = ?"), { name });
    bool ok = false;
    const int v = value.isEmpty() ? fallback : value.first().toInt(&ok);
    return ok || value.isEmpty() ? v : fallback;
}

// What every login of the workstations gets from the server whatever its
// desk asks: a lock or statement that waits too long, and a transaction left
// open, end with an error instead of holding others up; and no more sessions
// than the administrator allows (a clinic cannot take the server's every
// connection). Set again by upgrade, so older logins get them too.
bool limitLogin(AdminSession &s, const QString &role, bool signUp)
{
    const int connections = signUp
        ? serverSetting(s, QStringLiteral("signUpConnections"), kDefaultSignUpConnections)
        : serverSetting(s, QStringLiteral("clinicConnections"), kDefaultClinicConnections);
    const QString r = ident(role);
    return s.exec(QStringLiteral("ALTER ROLE %1 CONNECTION LIMIT %2").arg(r).arg(connections))
        && s.exec(QStringLiteral("ALTER ROLE %1 SET lock_timeout = '%2ms'")
                      .arg(r)
                      .arg(kServerLockTimeoutMs))
        && s.exec(QStringLiteral("ALTER ROLE %1 SET statement_timeout = '%2ms'")
                      .arg(r)
                      .arg(kServerStatementTimeoutMs))
        && s.exec(QStringLiteral("ALTER ROLE %1 SET idle_in_transaction_session_timeout = '%2ms'")
                      .arg(r)
                      .arg(kServerIdleInTransactionMs));
}

// The logins of the clinics and the sign-up login, as they are now.
bool limitEveryLogin(AdminSession &s, const CentralRoles &roles)
{
    const QStringList clinics = s.column(QStringLiteral(
        "SELECT m.rolname FROM pg_roles m JOIN pg_auth_members a ON a.member = m.oid "
        "JOIN pg_roles g ON g.oid = a.roleid WHERE g.rolname = ? AND m.rolcanlogin"),
        { roles.clinics });
    if (!s.error().isEmpty())
        return false;
    for (const QString &role : clinics) {
        if (!limitLogin(s, role, false))
            return false;
    }
    const QStringList signUp = s.column(
        QStringLiteral("SELECT rolname FROM pg_roles WHERE rolname = ? AND rolcanlogin"),
        { roles.signup });
    return s.error().isEmpty() && (signUp.isEmpty() || limitLogin(s, roles.signup, true));
}

// Only the program's own roles may connect to the database or make temporary
// tables in it; PUBLIC (every login of the server) may not.
bool secureDatabase(AdminSession &s, const InstallSettings &settings, const CentralRoles &roles)
{
    const QString db = ident(settings.database);
    return s.exec(QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(db))
        && s.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2, %3, %4")
                      .arg(db, ident(roles.owner), ident(roles.clinics), ident(roles.signup)));
}

bool issueLogin(AdminSession &s, const QString &role, const QString &memberOf,
    DatabaseLogin *login, QString *error)
{
    const QString password = randomPassword();
    const QString verifier = s.verifier(role, password);
    if (verifier.isEmpty() || !ensureRole(s, role, QStringLiteral("NOLOGIN"))
        || !s.exec(QStringLiteral("ALTER ROLE %1 LOGIN INHERIT NOCREATEDB NOCREATEROLE "
                                  "PASSWORD %2")
                       .arg(ident(role), literal(verifier)))
        || (!memberOf.isEmpty()
            && !s.exec(QStringLiteral("GRANT %1 TO %2").arg(ident(memberOf), ident(role))))
        || !limitLogin(s, role, memberOf.isEmpty())) {
        *error = s.error();
        return false;
    }
    login->login = role;
    login->password = password;
    return true;
}

} // namespace

QString CentralRoles::clinicLogin(int shopId) const
{
    if (owner.isEmpty())
        return {};
    return owner.chopped(int(qstrlen("_owner"))) + QStringLiteral("_shop%1").arg(shopId);
}

CentralRoles centralRoles(const QString &database)
{
    if (database.isEmpty() || database.toUtf8().size() > kMaxDatabaseName)
        return {};
    return { database + QStringLiteral("_owner"), database + QStringLiteral("_clinics"),
        database + QStringLiteral("_signup") };
}

bool applyCentralAccess(const InstallSettings &settings, QString *error)
{
    const CentralRoles roles = centralRoles(settings.database);
    if (!checkNames(settings, roles, error))
        return false;
    AdminSession s(settings);
    if (!s.error().isEmpty()) {
        *error = s.error();
        return false;
    }
    const QStringList schemas = s.column(QStringLiteral(
        "SELECT nspname FROM pg_namespace WHERE nspname IN ('tcm', 'ai_tcm', 'img') "
        "OR nspname ~ '^tcm_[0-9]{4}$' ORDER BY nspname DESC"));
    bool ok = s.error().isEmpty() && ensureRoles(s, roles);
    // tcm first: the policies of every other schema call its clinic lookup.
    for (const QString &schema : schemas) {
        ok = ok && secureSchema(s, roles, schema);
    }
    ok = ok && secureFunctions(s, roles) && secureDatabase(s, settings, roles)
        && limitEveryLogin(s, roles) && s.commit();
    if (!ok)
        *error = s.error();
    return ok;
}

bool applyArchiveAccess(const InstallSettings &settings, int year, QString *error)
{
    const CentralRoles roles = centralRoles(settings.database);
    if (!checkNames(settings, roles, error))
        return false;
    AdminSession s(settings);
    const bool ok = s.error().isEmpty() && ensureRoles(s, roles)
        && secureSchema(s, roles, PlaceDb::archivePlace(year)) && s.commit();
    if (!ok)
        *error = s.error();
    return ok;
}

bool issueClinicLogin(
    const InstallSettings &settings, int shopId, DatabaseLogin *login, QString *error)
{
    const CentralRoles roles = centralRoles(settings.database);
    if (!checkNames(settings, roles, error))
        return false;
    AdminSession s(settings);
    if (!s.error().isEmpty()) {
        *error = s.error();
        return false;
    }
    const QStringList shop
        = s.column(QStringLiteral("SELECT id FROM tcm.shop WHERE id = ?"), { shopId });
    if (!s.error().isEmpty() || shop.isEmpty()) {
        *error = s.error().isEmpty() ? QStringLiteral("there is no clinic %1").arg(shopId) : s.error();
        return false;
    }
    const QString role = roles.clinicLogin(shopId);
    if (!ensureRoles(s, roles) || !issueLogin(s, role, roles.clinics, login, error))
        return false;
    if (!s.exec(QStringLiteral("INSERT INTO tcm.hs_clinic_role (role_name, shopId) VALUES (?, ?) "
                               "ON CONFLICT (role_name) DO UPDATE SET shopId = EXCLUDED.shopId"),
            { role, shopId })
        || !s.commit()) {
        *error = s.error();
        return false;
    }
    return true;
}

bool readServerLimits(const InstallSettings &settings, ServerLimits *limits, QString *error)
{
    const CentralRoles roles = centralRoles(settings.database);
    if (!checkNames(settings, roles, error))
        return false;
    AdminSession s(settings);
    if (!s.error().isEmpty()) {
        *error = s.error();
        return false;
    }
    limits->clinicConnections
        = serverSetting(s, QStringLiteral("clinicConnections"), kDefaultClinicConnections);
    limits->signUpConnections
        = serverSetting(s, QStringLiteral("signUpConnections"), kDefaultSignUpConnections);
    limits->signUpsPerHour
        = serverSetting(s, QStringLiteral("signUpsPerHour"), kDefaultSignUpsPerHour);
    *error = s.error();
    return error->isEmpty();
}

bool writeServerLimits(const InstallSettings &settings, const ServerLimits &limits, QString *error)
{
    const CentralRoles roles = centralRoles(settings.database);
    if (!checkNames(settings, roles, error))
        return false;
    AdminSession s(settings);
    bool ok = s.error().isEmpty();
    const std::pair<QString, int> values[] = {
        { QStringLiteral("clinicConnections"), limits.clinicConnections },
        { QStringLiteral("signUpConnections"), limits.signUpConnections },
        { QStringLiteral("signUpsPerHour"), limits.signUpsPerHour },
    };
    for (const auto &[name, value] : values) {
        ok = ok
            && s.exec(QStringLiteral("INSERT INTO tcm.hs_setting (name, value) VALUES (?, ?) "
                                     "ON CONFLICT (name) DO UPDATE SET value = EXCLUDED.value"),
                { name, value });
    }
    ok = ok && limitEveryLogin(s, roles) && s.commit();
    if (!ok)
        *error = s.error();
    return ok;
}

bool issueSignUpLogin(const InstallSettings &settings, DatabaseLogin *login, QString *error)
{
    const CentralRoles roles = centralRoles(settings.database);
    if (!checkNames(settings, roles, error))
        return false;
    AdminSession s(settings);
    if (!s.error().isEmpty()) {
        *error = s.error();
        return false;
    }
    if (!ensureRoles(s, roles) || !issueLogin(s, roles.signup, {}, login, error))
        return false;
    if (!s.commit()) {
        *error = s.error();
        return false;
    }
    return true;
}

bool issuePoolerLogin(const InstallSettings &settings, DatabaseLogin *login, QString *error)
{
    const CentralRoles roles = centralRoles(settings.database);
    if (!checkNames(settings, roles, error))
        return false;
    AdminSession s(settings);
    if (!s.error().isEmpty()) {
        *error = s.error();
        return false;
    }
    const QStringList super = s.column(
        QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = current_user AND rolsuper"));
    if (super.isEmpty()) {
        *error = s.error().isEmpty()
            ? QStringLiteral("the pooler's login lookup reads the server's logins: run this as "
                             "a superuser of the server")
            : s.error();
        return false;
    }
    const QString pooler = roles.owner.chopped(int(qstrlen("_owner"))) + QStringLiteral("_pooler");
    const QString lookup = QStringLiteral("hs_pool.login_secret(text)");
    // The role names are ours (the database name, checked above), written as literals.
    const QString body = QStringLiteral(
        "SELECT a.rolname::text, a.rolpassword FROM pg_catalog.pg_authid a "
        "WHERE a.rolname = p_login AND a.rolcanlogin AND NOT a.rolsuper "
        "AND (a.rolname = %1 OR pg_catalog.pg_has_role(a.oid, %2, 'MEMBER')) "
        "AND NOT pg_catalog.pg_has_role(a.oid, %3, 'MEMBER')")
                             .arg(literal(roles.signup), literal(roles.clinics), literal(roles.owner));
    if (!ensureRoles(s, roles) || !issueLogin(s, pooler, {}, login, error))
        return false;
    if (!s.exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS hs_pool"))
        || !s.exec(QStringLiteral("REVOKE ALL ON SCHEMA hs_pool FROM PUBLIC"))
        || !s.exec(QStringLiteral(
               "CREATE OR REPLACE FUNCTION hs_pool.login_secret(p_login text, OUT login text, "
               "OUT secret text) RETURNS SETOF record LANGUAGE sql STABLE SECURITY DEFINER "
               "SET search_path = pg_catalog, pg_temp AS $body$ %1 $body$")
                       .arg(body))
        || !s.exec(QStringLiteral("REVOKE ALL ON FUNCTION %1 FROM PUBLIC").arg(lookup))
        || !s.exec(QStringLiteral("GRANT USAGE ON SCHEMA hs_pool TO %1").arg(ident(pooler)))
        || !s.exec(QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2").arg(lookup, ident(pooler)))
        // The database admits the program's own roles only: the pooler's login by name.
        || !s.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2")
                       .arg(ident(settings.database), ident(pooler)))
        || !s.commit()) {
        *error = s.error();
        return false;
    }
    return true;
}

bool issueReplicationLogin(const InstallSettings &settings, DatabaseLogin *login, QString *error)
{
    const CentralRoles roles = centralRoles(settings.database);
    if (!checkNames(settings, roles, error))
        return false;
    AdminSession s(settings);
    if (!s.error().isEmpty()) {
        *error = s.error();
        return false;
    }
    const QString replica = roles.owner.chopped(int(qstrlen("_owner"))) + QStringLiteral("_replica");
    if (!issueLogin(s, replica, {}, login, error))
        return false;
    if (!s.exec(QStringLiteral("ALTER ROLE %1 REPLICATION").arg(ident(replica))) || !s.commit()) {
        *error = s.error();
        return false;
    }
    return true;
}

} // namespace hs
