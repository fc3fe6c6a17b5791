#include "data/schema/visit_row.h"

#include "data/db/dmserver.h"
#include "data/text/clinic_utils.h"

namespace hs {

namespace {

// A clinic registers a handful of visits a minute at most; a minute of taken
// numbers means something else is wrong.
constexpr int kMaxAttempts = 60;

enum class Taken { Yes, No, Unknown };

Taken isTaken(TDMServer &db, const QString &shopId, const QString &number)
{
    QSqlQuery *q = db.GetDB1(SqlStatement("SELECT id FROM tcm.his_reg_a "
                                          "WHERE shopId = :shopId AND outpatNum = :outpatNum")
                                 .bind(QStringLiteral(":shopId"), shopId)
                                 .bind(QStringLiteral(":outpatNum"), number));
    if (!q)
        return Taken::Unknown;
    const bool taken = q->next();
    q->finish();
    return taken ? Taken::Yes : Taken::No;
}

// The id the pat row inserted just before on this connection was given, as an
// expression. PostgreSQL takes it from pat's own sequence: lastval() could be
// the visit row's id, drawn while the same statement runs.
QString lastInsertedPatId(const TDMServer &db)
{
    return db.settings().backend == InstallSettings::Backend::Postgres
        ? QStringLiteral("currval(pg_get_serial_sequence('tcm.pat', 'patid'))")
        : QStringLiteral("last_insert_rowid()");
}

SqlStatement insertStatement(const NewVisitRow &row, const QString &number,
                             const QString &patIdExpr = QStringLiteral(":patId"))
{
    SqlStatement st(row.withConsultation
            ? "INSERT INTO tcm.his_reg_a (outpatNum, shopId, patId, drId, clinicTimes, "
              "tcmDisease, symIds, prContent, fee) VALUES (:outpatNum, :shopId, "
              ":patId, :drId, :clinicTimes, :tcmDisease, :symIds, :prContent, :fee)"
            : "INSERT INTO tcm.his_reg_a (outpatNum, shopId, patId, drId, clinicTimes) "
              "VALUES (:outpatNum, :shopId, :patId, :drId, :clinicTimes)");
    st.bind(QStringLiteral(":outpatNum"), number).bind(QStringLiteral(":shopId"), row.shopId);
    if (patIdExpr == QStringLiteral(":patId"))
        st.bind(QStringLiteral(":patId"), row.patId);
    else
        st.text.replace(QStringLiteral(":patId"), patIdExpr);
    st.bind(QStringLiteral(":drId"), row.drId)
        .bind(QStringLiteral(":clinicTimes"), row.clinicTimes);
    if (row.withConsultation) {
        st.bind(QStringLiteral(":tcmDisease"), row.tcmDisease)
            .bind(QStringLiteral(":symIds"), row.symIds)
            .bind(QStringLiteral(":prContent"), row.prContent)
            .bind(QStringLiteral(":fee"), row.fee);
    }
    return st;
}

} // namespace

QString CreateVisitRow(TDMServer &db, const NewVisitRow &row, const QDateTime &now)
{
    return CreateVisitRowAfter(db, {}, row, now);
}

QString CreateVisitRowAfter(TDMServer &db, const QList<SqlStatement> &before,
                            const NewVisitRow &row, const QDateTime &now)
{
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const QString number = GetOutpatNum(row.shopId, now.addSecs(attempt));
        switch (isTaken(db, row.shopId, number)) {
        case Taken::Unknown:
            return {};
        case Taken::Yes:
            continue;
        case Taken::No:
            break;
        }
        const bool written = before.isEmpty()
            ? db.ExecSql(insertStatement(row, number), true)
            : db.ExecLstSql(QList<SqlStatement>(before)
                                << insertStatement(row, number, lastInsertedPatId(db)),
                            true);
        if (written)
            return number;
        // Another workstation may have taken the number between the check and
        // the insert; the unique number refused ours, so try the next second.
        // Any other failure ends here.
        if (isTaken(db, row.shopId, number) != Taken::Yes)
            return {};
    }
    return {};
}

} // namespace hs
