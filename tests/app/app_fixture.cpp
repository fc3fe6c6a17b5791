#include "tests/app/app_fixture.h"

#include "tests/support/provisioned_install.h"
#include "tests/support/query_rows.h"

#include <QSqlQuery>

namespace hs::test {

AppFixture::AppFixture(Backend backend)
{
    InstallSettings requested;
    requested.programDir = dir.path();
    requested.siteBase = QStringLiteral("https://site.example/");
    ProvisionOptions options;
    options.today = clock.today();
    ProvisionedInstall p = ProvisionForTest(backend, requested, options);
    m_pg = std::move(p.pg);
    m_skipReason = p.skipReason;
    m_error = p.error;
    if (!p.ok())
        return;
    settings = p.settings;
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
    return QueryRows(*db, SqlStatement(sql));
}

QString backendLabel(InstallSettings::Backend backend)
{
    return backend == InstallSettings::Backend::Postgres ? QStringLiteral("postgres")
                                                         : QStringLiteral("sqlite");
}

} // namespace hs::test
