#include "tests/visit/visit_fixture.h"

#include "data/db/visit_row.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace hs::test {

VisitDb::VisitDb(InstallSettings::Backend backend)
{
    InstallSettings requested;
    requested.programDir = m_dir.path();
    if (backend == InstallSettings::Backend::Postgres) {
        m_skipReason = PgTestDatabase::skipReason();
        if (!m_skipReason.isEmpty())
            return;
        m_pg = std::make_unique<PgTestDatabase>(QStringList());
        if (!m_pg->isValid()) {
            m_error = m_pg->error();
            return;
        }
        requested = m_pg->settings(m_dir.path());
        requested.keyText.clear();
    }
    requested.backend = backend;
    ProvisionOptions o;
    const ProvisionResult r = provisionInstallation(requested, o);
    if (!r.ok) {
        m_error = r.error;
        return;
    }
    m_db = std::make_unique<TDMServer>(r.settings, &sink);
    // The tests' two clinics: a visit names a patient and a doctor of its own.
    for (const char *sql : { "INSERT INTO tcm.shop (id, name, tel) VALUES (12, '甲馆', '12'), "
             "(13, '乙馆', '13')",
             "INSERT INTO tcm.pat (PatId, shopId, name) VALUES (7, 12, '王阿姨'), "
             "(8, 12, '李叔'), (70, 13, '赵伯')",
             "INSERT INTO tcm.[user] (id, shopId, name, userid) VALUES (3, 12, '医师', '3'), "
             "(4, 13, '医师', '4')" }) {
        if (!m_db->ExecSql(SqlStatement(sql), true)) {
            m_error = QStringLiteral("the clinics of the test were not written");
            return;
        }
    }
}

QString VisitDb::registerVisit(const QString &shopId, int patId, const QDateTime &at)
{
    NewVisitRow row;
    row.shopId = shopId;
    row.patId = QString::number(patId);
    row.drId = shopId == QLatin1String("13") ? QStringLiteral("4") : QStringLiteral("3");
    row.clinicTimes = QStringLiteral("1");
    return CreateVisitRow(*m_db, row, at);
}

QVariantMap VisitDb::row(const QString &outpatNum)
{
    QVariantMap out;
    QSqlQuery *q = m_db->GetDB(
        SqlStatement("SELECT shopId, patId, drId, clinicTimes, tcmDisease, symIds, prContent, fee "
                     "FROM tcm.his_reg_a WHERE outpatNum = :n")
            .bind(QStringLiteral(":n"), outpatNum),
        true);
    if (q && q->next()) {
        const QSqlRecord rec = q->record();
        for (int i = 0; i < rec.count(); ++i)
            out.insert(rec.fieldName(i).toLower(), q->value(i));
    }
    return out;
}

int VisitDb::rowCount()
{
    QSqlQuery *q = m_db->GetDB(SqlStatement("SELECT COUNT(*) FROM tcm.his_reg_a"), true);
    return q && q->next() ? q->value(0).toInt() : -1;
}

bool VisitDb::exec(const QString &sql, const QVariantMap &values)
{
    SqlStatement st(sql);
    for (auto it = values.begin(); it != values.end(); ++it)
        st.bind(it.key(), it.value());
    return m_db->ExecSql(st, true);
}

std::string str(const QString &text)
{
    return text.toStdString();
}

} // namespace hs::test
