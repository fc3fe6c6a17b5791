#include "tests/app/app_fixture.h"

#include "data/schema/provision.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace hs::test {

AppFixture::AppFixture(Backend backend)
{
    InstallSettings requested;
    requested.programDir = dir.path();
    if (backend == Backend::Postgres) {
        m_skipReason = PgTestDatabase::skipReason();
        if (!m_skipReason.isEmpty())
            return;
        m_pg = std::make_unique<PgTestDatabase>(QStringList());
        if (!m_pg->isValid()) {
            m_error = m_pg->error();
            return;
        }
        requested = m_pg->settings(dir.path());
        requested.keyText.clear();
    }
    requested.backend = backend;
    requested.siteBase = QStringLiteral("https://site.example/");
    ProvisionOptions options;
    options.today = clock.today();
    const ProvisionResult r = provisionInstallation(requested, options);
    if (!r.ok) {
        m_error = r.error;
        return;
    }
    settings = r.settings;
    settings.siteBase = requested.siteBase;
    db = std::make_unique<TDMServer>(settings, &sink);
    cipher = std::make_unique<Cipher>(settings.keyText);
    env.db = db.get();
    env.cipher = cipher.get();
    env.sink = &sink;
    env.clock = &clock;
    env.launcher = &launcher;
    env.question = &question;
    env.loads = &loads;
    env.programDir = dir.path();
    env.siteBase = settings.siteBase;
}

AppFixture::~AppFixture()
{
    db.reset();
}

int AppFixture::addUser(int shopId, const QString &shopName, const QString &userId,
                        const QString &password, const QString &name)
{
    SqlStatement insert(QStringLiteral(
        "INSERT INTO tcm.[user] (shopId, shopName, name, userid, pwd) "
        "VALUES (:shopId, :shopName, :name, :userid, :pwd)"));
    insert.bind(QStringLiteral(":shopId"), shopId)
        .bind(QStringLiteral(":shopName"), shopName)
        .bind(QStringLiteral(":name"), name)
        .bind(QStringLiteral(":userid"), userId)
        .bind(QStringLiteral(":pwd"), cipher->EnCrypt(password));
    if (!db->ExecSql(insert, true))
        return 0;
    SqlStatement find(QStringLiteral(
        "SELECT id FROM tcm.[user] WHERE shopId = :shopId AND userid = :userid ORDER BY id DESC"));
    find.bind(QStringLiteral(":shopId"), shopId).bind(QStringLiteral(":userid"), userId);
    QSqlQuery *q = db->GetDB(find, true);
    return q && q->next() ? q->value(0).toInt() : 0;
}

QStringList AppFixture::rows(const QString &sql)
{
    QStringList out;
    QSqlQuery *q = db->GetDB(SqlStatement(sql), true);
    if (!q)
        return {QStringLiteral("<query failed>")};
    while (q->next()) {
        QStringList values;
        for (int i = 0; i < q->record().count(); ++i)
            values.append(q->value(i).toString());
        out.append(values.join(QLatin1Char('|')));
    }
    q->finish();
    return out;
}

QString backendLabel(InstallSettings::Backend backend)
{
    return backend == InstallSettings::Backend::Postgres ? QStringLiteral("postgres")
                                                         : QStringLiteral("sqlite");
}

} // namespace hs::test
