#include "data/db/install_settings.h"

#include "data/db/ini_file.h"

#include <QDir>
#include <QFileDevice>

namespace hs {

namespace {

const char *const kDatabase = "database";

// Values of this file may hold blanks at either end, quotes or line breaks
// (a PEM key, a password): such values are written in double quotes with
// backslash escapes; everything else is written plainly.
QString encodeValue(const QString &value)
{
    const bool plain = value.trimmed() == value && !value.contains(u'"') && !value.contains(u'\\')
        && !value.contains(u'\n') && !value.contains(u'\r') && !value.contains(u'\t');
    if (plain)
        return value;
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            out += c;
        }
    }
    return out + u'"';
}

QString decodeValue(const QString &value)
{
    if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"'))
        return value;
    QString out;
    const QString inner = value.mid(1, value.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (c != u'\\' || i + 1 == inner.size()) {
            out += c;
            continue;
        }
        const QChar n = inner[++i];
        out += n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n == u't' ? QChar(u'\t') : n;
    }
    return out;
}

bool parseBackend(const QString &text, InstallSettings::Backend *backend)
{
    const QString t = text.trimmed().toLower();
    if (t == u"sqlite") {
        *backend = InstallSettings::Backend::Sqlite;
        return true;
    }
    if (t == u"postgres" || t == u"postgresql") {
        *backend = InstallSettings::Backend::Postgres;
        return true;
    }
    return false;
}

bool parsePort(const QString &text, int *port)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value <= 0 || value > 65535)
        return false;
    *port = value;
    return true;
}

void addError(QString *error, const QString &text)
{
    if (!error)
        return;
    if (!error->isEmpty())
        *error += u'\n';
    *error += text;
}

} // namespace

QString InstallSettings::dbDir() const
{
    return QDir(programDir).filePath(QStringLiteral("db"));
}

QString InstallSettings::fileName()
{
    return QStringLiteral("hengsu.conf");
}

InstallSettings InstallSettings::load(const QString &programDir, QString *error)
{
    if (error)
        error->clear();
    InstallSettings s;
    s.programDir = programDir;
    IniFile ini;
    QString readError;
    if (!ini.load(QDir(s.dbDir()).filePath(fileName()), &readError))
        addError(error, QStringLiteral("%1: %2").arg(fileName(), readError));

    const auto get = [&ini](const char *section, const char *key) {
        return decodeValue(ini.value(QLatin1String(section), QLatin1String(key)));
    };
    const QString backend = get(kDatabase, "backend");
    if (!backend.isEmpty() && !parseBackend(backend, &s.backend))
        addError(
            error, QStringLiteral("%1: unknown database backend \"%2\"").arg(fileName(), backend));
    s.host = get(kDatabase, "host");
    const QString port = get(kDatabase, "port");
    if (!port.isEmpty() && !parsePort(port, &s.port))
        addError(error, QStringLiteral("%1: bad database port \"%2\"").arg(fileName(), port));
    s.standbyHost = get(kDatabase, "standby_host");
    const QString standbyPort = get(kDatabase, "standby_port");
    if (!standbyPort.isEmpty() && !parsePort(standbyPort, &s.standbyPort))
        addError(error,
            QStringLiteral("%1: bad standby port \"%2\"").arg(fileName(), standbyPort));
    s.database = get(kDatabase, "name");
    s.login = get(kDatabase, "user");
    s.password = get(kDatabase, "password");
    s.keyText = get("cipher", "key");
    s.siteBase = get("site", "base");
    s.updatePublicKey = get("update", "publicKey");

    // Single values from the environment win over the file (tests, service setups).
    const auto env = [](const char *name, QString *target) {
        if (qEnvironmentVariableIsSet(name))
            *target = qEnvironmentVariable(name);
    };
    if (qEnvironmentVariableIsSet("HENGSU_DB_BACKEND")) {
        const QString text = qEnvironmentVariable("HENGSU_DB_BACKEND");
        if (!parseBackend(text, &s.backend))
            addError(error,
                QStringLiteral("HENGSU_DB_BACKEND: unknown database backend \"%1\"").arg(text));
    }
    if (qEnvironmentVariableIsSet("HENGSU_DB_PORT")) {
        const QString text = qEnvironmentVariable("HENGSU_DB_PORT");
        if (!parsePort(text, &s.port))
            addError(error, QStringLiteral("HENGSU_DB_PORT: bad database port \"%1\"").arg(text));
    }
    if (qEnvironmentVariableIsSet("HENGSU_DB_STANDBY_PORT")) {
        const QString text = qEnvironmentVariable("HENGSU_DB_STANDBY_PORT");
        if (!parsePort(text, &s.standbyPort))
            addError(error,
                QStringLiteral("HENGSU_DB_STANDBY_PORT: bad standby port \"%1\"").arg(text));
    }
    env("HENGSU_DB_HOST", &s.host);
    env("HENGSU_DB_STANDBY_HOST", &s.standbyHost);
    env("HENGSU_DB_NAME", &s.database);
    env("HENGSU_DB_USER", &s.login);
    env("HENGSU_DB_PASSWORD", &s.password);
    env("HENGSU_KEY", &s.keyText);
    env("HENGSU_SITE", &s.siteBase);
    env("HENGSU_UPDATE_PUBKEY", &s.updatePublicKey);
    return s;
}

bool InstallSettings::save(QString *error) const
{
    const QString path = QDir(dbDir()).filePath(fileName());
    IniFile ini;
    if (!ini.load(path, error))
        return false;
    const auto set = [&ini](const char *section, const char *key, const QString &value) {
        ini.setValue(QLatin1String(section), QLatin1String(key), encodeValue(value));
    };
    set(kDatabase, "backend",
        backend == Backend::Postgres ? QStringLiteral("postgres") : QStringLiteral("sqlite"));
    set(kDatabase, "host", host);
    set(kDatabase, "port", QString::number(port));
    set(kDatabase, "standby_host", standbyHost);
    set(kDatabase, "standby_port", QString::number(standbyPort));
    set(kDatabase, "name", database);
    set(kDatabase, "user", login);
    set(kDatabase, "password", password);
    set("cipher", "key", keyText);
    set("site", "base", siteBase);
    set("update", "publicKey", updatePublicKey);
    // The file holds the database password and the cipher key: owner only, always.
    return ini.save(path, error, QFileDevice::ReadOwner | QFileDevice::WriteOwner, true);
}

} // namespace hs
