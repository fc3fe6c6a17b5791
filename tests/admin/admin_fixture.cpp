#include "tests/admin/admin_fixture.h"

#include "tests/support/provisioned_install.h"
#include "tests/support/query_rows.h"

#include <QSqlQuery>

namespace hs::test {

namespace {

SqlStatement bound(const QString &sql, const QVariantList &values)
{
    SqlStatement stmt(sql);
    for (int i = 0; i < values.size(); ++i)
        stmt.bind(QStringLiteral(":v%1").arg(i), values[i]);
    return stmt;
}

} // namespace

AdminFixture::AdminFixture(Backend backend)
{
    InstallSettings requested;
    requested.programDir = dir.path();
    ProvisionedInstall p = ProvisionForTest(backend, requested);
    m_pg = std::move(p.pg);
    m_skipReason = p.skipReason;
    m_error = p.error;
    if (!p.ok())
        return;
    settings = p.settings;
    db = std::make_unique<TDMServer>(settings, &sink);
    cipher = std::make_unique<Cipher>(settings.keyText);
    const QString ope = QStringLiteral(
        "INSERT INTO tcm.ope_shop (shopId, OpeId, name, Pinyin, price, class, strLen) "
        "VALUES (1, :v0, :v1, :v2, 5, :v3, 2)");
    const QString herb = QStringLiteral(
        "INSERT INTO tcm.herb_shop (shopId, Id, type, name, pinyin, price, Unit, bigUnit, dosage, "
        "spec, stock, classid, supplier, flag, strLen) "
        "VALUES (1, :v0, 1, :v1, :v2, :v3, 'g', :v4, '9', :v5, 500, :v6, '同仁药材', 1, 2)");
    const bool ok = exec(ope, {1, QStringLiteral("合谷"), QStringLiteral("HG"), QStringLiteral("针灸")})
        && exec(ope, {2, QStringLiteral("足三里"), QStringLiteral("ZSL"), QStringLiteral("针灸")})
        && exec(ope, {3, QStringLiteral("内关"), QStringLiteral("NG"), QStringLiteral("针灸")})
        && exec(ope, {4, QStringLiteral("拔罐"), QStringLiteral("BG"), QStringLiteral("理疗")})
        && exec(herb, {1, QStringLiteral("桂枝"), QStringLiteral("GZ"), 0.12, QStringLiteral("g"),
                       QStringLiteral("饮片"), 1})
        && exec(herb, {2, QStringLiteral("白芍"), QStringLiteral("BS"), 0.1, QStringLiteral("g"),
                       QStringLiteral("饮片"), 1})
        && exec(herb, {3, QStringLiteral("甘草"), QStringLiteral("GC"), 0.05, QStringLiteral("g"),
                       QStringLiteral("饮片"), 1})
        && exec(herb, {4, QStringLiteral("六味地黄丸"), QStringLiteral("LWDHW"), 25,
                       QStringLiteral("盒"), QStringLiteral("200丸"), 2});
    if (!ok)
        m_error = QStringLiteral("the template catalogue was not written: ")
            + sink.texts().join(u' ');
}

AdminFixture::~AdminFixture()
{
    db.reset();
}

bool AdminFixture::exec(const QString &sql, const QVariantList &values)
{
    return db->ExecSql(bound(sql, values), true);
}

QStringList AdminFixture::rows(const QString &sql, const QVariantList &values)
{
    return QueryRows(*db, bound(sql, values));
}

QString AdminFixture::value(const QString &sql, const QVariantList &values)
{
    return rows(sql, values).value(0);
}

int AdminFixture::addClinic(const QString &name, const QString &tel)
{
    if (!exec(QStringLiteral("INSERT INTO tcm.shop (name, tel) VALUES (:v0, :v1)"), {name, tel}))
        return 0;
    return value(QStringLiteral("SELECT id FROM tcm.shop WHERE name = :v0 AND tel = :v1"),
                 {name, tel})
        .toInt();
}

int AdminFixture::addUser(int shopId, const QString &userid, const QString &storedPwd, int type,
                          const QString &power)
{
    if (!exec(QStringLiteral("INSERT INTO tcm.[user] (shopId, shopName, name, userid, pwd, type, "
                             "power) VALUES (:v0, '', '员工', :v1, :v2, :v3, :v4)"),
              {shopId, userid, storedPwd, type, power}))
        return 0;
    return value(QStringLiteral("SELECT id FROM tcm.[user] WHERE userid = :v0"), {userid}).toInt();
}

std::string str(const QString &text)
{
    return text.toStdString();
}

} // namespace hs::test
