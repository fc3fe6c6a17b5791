#include "tests/records/records_fixture.h"

#include "data/db/visit_archives.h"
#include "data/schema/central_access.h"
#include "tests/support/provisioned_install.h"
#include "tests/support/query_rows.h"

#include <QSqlQuery>

namespace hs::test {

RecordsFixture::RecordsFixture(Backend backend, QList<int> archiveYears)
{
    ensureCoreApplication();
    InstallSettings requested;
    requested.programDir = dir.path();
    ProvisionOptions options;
    options.today = clock.today();
    options.archiveYears = archiveYears;
    ProvisionedInstall p = ProvisionForTest(backend, requested, options);
    m_pg = std::move(p.pg);
    m_skipReason = p.skipReason;
    m_error = p.error;
    if (!p.ok())
        return;
    settings = p.settings;
    db = std::make_unique<TDMServer>(settings, &sink);
    cipher = std::make_unique<Cipher>(settings.keyText);
    // The clinics 7 and 8 with their doctors: a visit names one of its own clinic.
    for (const char *sql : { "INSERT INTO tcm.shop (id, name, tel) VALUES (7, '仁和堂', '7'), "
             "(8, '济世堂', '8')",
             "INSERT INTO tcm.[user] (id, shopId, name, userid) VALUES (1, 7, '李医生', '1'), "
             "(2, 8, '赵医生', '2')" }) {
        if (!db->ExecSql(SqlStatement(sql), true)) {
            m_error = QStringLiteral("the clinics of the test were not written");
            return;
        }
    }
}

RecordsFixture::~RecordsFixture()
{
    clinicDb.reset();
    db.reset();
}

RecordsContext RecordsFixture::ctx(const QString &shopId, const QString &userId)
{
    RecordsContext c;
    c.db = clinicDb ? clinicDb.get() : db.get();
    c.cipher = cipher.get();
    c.clock = &clock;
    c.sink = &sink;
    c.shopId = shopId;
    c.userId = userId;
    return c;
}

InstallSettings RecordsFixture::clinicSettings(int shopId, QString *error)
{
    InstallSettings mine = settings;
    if (settings.backend != InstallSettings::Backend::Postgres)
        return mine;
    DatabaseLogin login;
    if (!issueClinicLogin(settings, shopId, &login, error))
        return {};
    mine.login = login.login;
    mine.password = login.password;
    return mine;
}

bool RecordsFixture::signInAsClinic(int shopId)
{
    if (settings.backend != InstallSettings::Backend::Postgres)
        return true; // one clinic, one data module
    QString error;
    const InstallSettings mine = clinicSettings(shopId, &error);
    if (!error.isEmpty()) {
        m_error = error;
        return false;
    }
    clinicDb = std::make_unique<TDMServer>(mine, &sink);
    return true;
}

int RecordsFixture::addPat(
    int shopId, const QString &name, const QString &tel, const QString &gender, int age)
{
    SqlStatement st("INSERT INTO tcm.pat (shopId, name, gender, age, tel, tel1, address, wrDate) "
                    "VALUES (:shopId, :name, :gender, :age, :tel, :tel1, :address, :wrDate)");
    st.bind(QStringLiteral(":shopId"), shopId)
        .bind(QStringLiteral(":name"), name)
        .bind(QStringLiteral(":gender"), gender)
        .bind(QStringLiteral(":age"), age)
        .bind(QStringLiteral(":tel"), cipher->EnCrypt(tel))
        .bind(QStringLiteral(":tel1"), tel.right(4).toInt())
        .bind(QStringLiteral(":address"), cipher->EnCrypt(QStringLiteral("城南路1号")))
        .bind(QStringLiteral(":wrDate"), QStringLiteral("2022-06-01 00:00:00"));
    if (!db->ExecSql(st, true))
        return 0;
    const QStringList ids = rows(QStringLiteral("SELECT MAX(PatId) FROM tcm.pat"));
    return ids.isEmpty() ? 0 : ids.first().toInt();
}

int RecordsFixture::addVisit(int year, int shopId, int patId, const QString &outpatNum,
    const QDateTime &at, int clinicTimes, int drId, const QString &fee, const QString &tcmDisease)
{
    const QString table = VisitTableOf(year);
    if (drId == 0)
        drId = shopId == 8 ? 2 : 1;
    SqlStatement st(QStringLiteral("INSERT INTO %1 (outpatNum, shopId, patId, drId, clinicTimes, "
                                   "fee, tcmDisease, symIds, prContent, wrDate) VALUES (:n, :s, "
                                   ":p, :d, :c, :f, :t, :sym, :pr, :w)")
                        .arg(table));
    st.bind(QStringLiteral(":n"), outpatNum)
        .bind(QStringLiteral(":s"), shopId)
        .bind(QStringLiteral(":p"), patId)
        .bind(QStringLiteral(":d"), drId)
        .bind(QStringLiteral(":c"), clinicTimes)
        .bind(QStringLiteral(":f"), fee)
        .bind(QStringLiteral(":t"), tcmDisease)
        .bind(QStringLiteral(":sym"), QStringLiteral("1,12,0|5,301,0"))
        .bind(
            QStringLiteral(":pr"), QStringLiteral("1|5,10,0.5|7,2,0.2|3,水煎服,每日2次,饭后,先煎"))
        .bind(QStringLiteral(":w"), at);
    if (!db->ExecSql(st, true))
        return 0;
    SqlStatement find(QStringLiteral("SELECT id FROM %1 WHERE outpatNum = :n").arg(table));
    find.bind(QStringLiteral(":n"), outpatNum);
    QSqlQuery *q = db->GetDB(find, true);
    return q && q->next() ? q->value(0).toInt() : 0;
}

QStringList RecordsFixture::rows(const QString &sql)
{
    return QueryRows(*db, SqlStatement(sql));
}

int RecordsFixture::count(const QString &table)
{
    const QStringList r = rows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    return r.isEmpty() ? -1 : r.first().toInt();
}

} // namespace hs::test
