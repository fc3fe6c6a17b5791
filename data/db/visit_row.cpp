#include "data/db/visit_row.h"

#include "data/db/dmserver.h"
#include "data/text/clinic_utils.h"

#include <QRegularExpression>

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

// The patient insert and the visit insert as what the backend runs in one
// transaction. PostgreSQL: one statement, the visit taking the id the
// patient insert returns (a clinic's login has no right on the id sequence,
// and needs none). SQLite: the two inserts in a row, the visit taking the
// id of the row inserted last on the connection.
QList<SqlStatement> withPatient(const TDMServer &db, const SqlStatement &pat, SqlStatement visit)
{
    if (db.settings().backend != InstallSettings::Backend::Postgres) {
        visit.text.replace(QStringLiteral(":patId"), QStringLiteral("last_insert_rowid()"));
        return { pat, visit };
    }
    // The visit's placeholders get names of their own (both name the clinic).
    for (auto &[name, value] : visit.params) {
        const QRegularExpression whole(QRegularExpression::escape(name) + QStringLiteral("\\b"));
        visit.text.replace(whole, name + QStringLiteral("_v"));
        name += QStringLiteral("_v");
    }
    visit.text.replace(QRegularExpression(QStringLiteral(":patId\\b")),
        QStringLiteral("(SELECT PatId FROM p)"));
    SqlStatement one(QStringLiteral("WITH p AS (%1 RETURNING PatId) %2").arg(pat.text, visit.text));
    one.params = pat.params + visit.params;
    return { one };
}

// The visit's time is bound from the desk's clock, the one its number and the
// "visited today" checks read, never left to the server's default: the
// server's zone is a session setting a transaction pooler does not keep.
SqlStatement insertStatement(
    const NewVisitRow &row, const QString &number, const QDateTime &now, bool boundPatId = true)
{
    SqlStatement st(row.withConsultation
            ? "INSERT INTO tcm.his_reg_a (outpatNum, shopId, patId, drId, clinicTimes, "
              "tcmDisease, symIds, prContent, fee, wrDate) VALUES (:outpatNum, :shopId, "
              ":patId, :drId, :clinicTimes, :tcmDisease, :symIds, :prContent, :fee, :wrDate)"
            : "INSERT INTO tcm.his_reg_a (outpatNum, shopId, patId, drId, clinicTimes, wrDate) "
              "VALUES (:outpatNum, :shopId, :patId, :drId, :clinicTimes, :wrDate)");
    st.bind(QStringLiteral(":outpatNum"), number).bind(QStringLiteral(":shopId"), row.shopId);
    if (boundPatId)
        st.bind(QStringLiteral(":patId"), row.patId);
    st.bind(QStringLiteral(":drId"), row.drId)
        .bind(QStringLiteral(":clinicTimes"), row.clinicTimes);
    if (row.withConsultation) {
        st.bind(QStringLiteral(":tcmDisease"), row.tcmDisease)
            .bind(QStringLiteral(":symIds"), row.symIds)
            .bind(QStringLiteral(":prContent"), row.prContent)
            .bind(QStringLiteral(":fee"), row.fee);
    }
    st.bind(QStringLiteral(":wrDate"), now);
    return st;
}

} // namespace

QString CreateVisitRow(TDMServer &db, const NewVisitRow &row, const QDateTime &now)
{
    return CreateVisitRowWithPatient(db, {}, row, now);
}

QString CreateVisitRowWithPatient(TDMServer &db, const SqlStatement &patInsert,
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
        const bool written = patInsert.isEmpty()
            ? db.ExecSql(insertStatement(row, number, now), true)
            : db.ExecLstSql(
                withPatient(db, patInsert, insertStatement(row, number, now, false)), true);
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
