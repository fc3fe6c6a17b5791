#include "patients/patient_service.h"

#include "data/db/like_pattern.h"
#include "data/log/log_categories.h"

#include "data/db/sql_values.h"
#include "data/db/dmserver.h"
#include "data/db/message_sink.h"
#include "data/db/visit_row.h"
#include "data/text/cipher.h"
#include "data/text/clinic_utils.h"
#include "data/text/clock.h"

#include <QSqlQuery>

namespace hs {

namespace {

const QString kSaveFailed = QStringLiteral("个人资料保存失败");
const QString kSavedNotReadBack =
    QStringLiteral("个人资料已保存，但未能读回，请按姓名或电话查找该患者后接诊");
const QString kSaveOk = QStringLiteral("个人资料保存成功");

} // namespace

PatientService::PatientService(TDMServer &db, const Cipher &cipher, const Clock &clock,
                               MessageSink &sink)
    : m_db(db), m_cipher(cipher), m_clock(clock), m_sink(sink)
{
}

void PatientService::SetSignIn(const QString &shopId, const QString &userId)
{
    m_shopId = shopId;
    m_userId = userId;
}

std::optional<QList<PatTileData>> PatientService::SearchPat(const PatSearch &cond) const
{
    QString text = QStringLiteral(
        "SELECT PatId, Name, Gender, age, Tel, Address, wrdate FROM tcm.pat WHERE shopId = :shopId");
    SqlStatement stmt;
    // Pinyin initials are not stored with the patient: for letters the
    // clinic's names are read and matched here (a Latin name by its prefix too).
    const bool initials = cond.by == PatSearch::By::NamePrefix && IsInitialsQuery(cond.text);
    if (cond.by == PatSearch::By::Tel1) {
        text += QStringLiteral(" AND tel1 = :tel1");
        stmt.bind(QStringLiteral(":tel1"), cond.text.toInt());
    } else if (!initials) {
        text += QStringLiteral(" AND name LIKE :name ESCAPE '\\'");
        stmt.bind(QStringLiteral(":name"), LikePrefix(cond.text));
    }
    stmt.text = text + QStringLiteral(" ORDER BY PatId") + (initials ? QString() : QStringLiteral(" LIMIT 10"));
    stmt.params.prepend({QStringLiteral(":shopId"), m_shopId.toInt()});

    QSqlQuery *q = m_db.GetDB(stmt, true);
    if (!q)
        return std::nullopt;
    QList<PatTileData> rows;
    while (q->next() && rows.size() < 10) {
        PatTileData p;
        p.PatId = q->value(0).toInt();
        p.Name = q->value(1).toString();
        if (initials && !NameMatchesQuery(p.Name, cond.text))
            continue;
        p.Gender = q->value(2).toString();
        p.Age = CalaAge(q->value(3).toInt(), DbDateText(q->value(6)), m_clock.today());
        p.Tel = m_cipher.DeCrypt(q->value(4).toString());
        p.Address = m_cipher.DeCrypt(q->value(5).toString());
        rows.append(p);
    }
    q->finish();
    return rows;
}

bool PatientService::insertVisit(int patId, const QString &clinicTimes, QString *outpatNum)
{
    NewVisitRow row;
    row.shopId = m_shopId;
    row.patId = QString::number(patId);
    row.drId = m_userId;
    row.clinicTimes = clinicTimes;
    const QString num = CreateVisitRow(m_db, row, m_clock.now());
    // The number becomes the current visit only once its row exists, so a
    // later visit save never updates a row that is not there.
    if (num.isEmpty())
        return false;
    *outpatNum = num;
    return true;
}

bool PatientService::ReceivePat(int patId, PatVisitState &state)
{
    QString num;
    // A returning patient's visit counts on from the earlier ones, as the
    // registration counts it.
    if (!insertVisit(patId, GetClinicTimes(m_db, m_shopId, QString::number(patId)), &num)) {
        m_sink.showMessage(QStringLiteral("保存失败"));
        return false;
    }
    state.outpatNum = num;
    state.patId = patId;
    return true;
}

int PatientService::findNewPat(const PatInput &in) const
{
    const QVariant tel1 = Tel1Of(in.tel);
    SqlStatement stmt(QStringLiteral(
        "SELECT PatId FROM tcm.pat WHERE shopId = :shopId AND name = :name AND gender = :gender AND ")
        + (tel1.isNull() ? QStringLiteral("tel1 IS NULL") : QStringLiteral("tel1 = :tel1"))
        // The newest row is the one just written, not an older namesake.
        + QStringLiteral(" ORDER BY PatId DESC LIMIT 1"));
    stmt.bind(QStringLiteral(":shopId"), m_shopId.toInt())
        .bind(QStringLiteral(":name"), in.name.trimmed())
        .bind(QStringLiteral(":gender"), in.gender);
    if (!tel1.isNull())
        stmt.bind(QStringLiteral(":tel1"), tel1);
    QSqlQuery *q = m_db.GetDB(stmt, true);
    if (!q || !q->next())
        return 0;
    const int id = q->value(0).toInt();
    q->finish();
    return id;
}

int PatientService::ageToStore(const PatInput &in, int patId) const
{
    // pat.age is the age on the registration day; the boxes show the current
    // age, so take back the years since registration.
    const int typed = in.age.trimmed().toInt();
    SqlStatement stmt(
        QStringLiteral("SELECT wrDate FROM tcm.pat WHERE PatId = :patId AND shopId = :shopId"));
    stmt.bind(QStringLiteral(":patId"), patId).bind(QStringLiteral(":shopId"), m_shopId.toInt());
    QSqlQuery *q = m_db.GetDB(stmt, true);
    if (!q || !q->next())
        return typed;
    const QString wrDate = DbDateText(q->value(0));
    q->finish();
    if (wrDate.isEmpty())
        return typed;
    const int years = CalaAge(0, wrDate, m_clock.today()).toInt();
    if (years <= 0)
        return typed;
    return qMax(0, typed - years);
}

bool PatientService::cipherFields(const PatInput &in, QString *tel, QString *address) const
{
    QString telError;
    QString addressError;
    *tel = m_cipher.EnCrypt(in.tel, &telError);
    *address = m_cipher.EnCrypt(in.address, &addressError);
    if (telError.isEmpty() && addressError.isEmpty())
        return true;
    qCWarning(lcApp) << "patient details not saved: the phone or address could not be enciphered";
    m_sink.showMessage(kSaveFailed + QStringLiteral("（") + Cipher::encryptFailedText()
                       + QStringLiteral("）"));
    return false;
}

bool PatientService::updatePat(const PatInput &in, int patId)
{
    QString tel;
    QString address;
    if (!cipherFields(in, &tel, &address))
        return false;
    const int age = ageToStore(in, patId);
    SqlStatement stmt(QStringLiteral(
        "UPDATE tcm.pat SET name = :name, gender = :gender, age = :age, tel = :tel, tel1 = :tel1, "
        "address = :address WHERE PatId = :patId AND shopId = :shopId"));
    stmt.bind(QStringLiteral(":name"), in.name.trimmed())
        .bind(QStringLiteral(":gender"), in.gender)
        .bind(QStringLiteral(":age"), age)
        .bind(QStringLiteral(":tel"), tel)
        .bind(QStringLiteral(":tel1"), Tel1Of(in.tel))
        .bind(QStringLiteral(":address"), address)
        .bind(QStringLiteral(":patId"), patId)
        .bind(QStringLiteral(":shopId"), m_shopId.toInt());
    return m_db.ExecSql(stmt, true);
}

std::optional<bool> PatientService::hasVisitToday(int patId) const
{
    SqlStatement stmt(QStringLiteral(
        "SELECT outpatNum FROM tcm.his_reg_a WHERE shopId = :shopId AND patId = :patId "
        "AND wrdate >= :today LIMIT 1"));
    stmt.bind(QStringLiteral(":shopId"), m_shopId.toInt())
        .bind(QStringLiteral(":patId"), patId)
        .bind(QStringLiteral(":today"), SqlDateTime(m_clock.today().startOfDay()));
    QSqlQuery *q = m_db.GetDB(stmt, true);
    if (!q)
        return std::nullopt;
    const bool found = q->next();
    q->finish();
    return found;
}

PatientService::SaveResult PatientService::SavePatInfo(PatInput &in, PatVisitState &state)
{
    const QString msg = ChkPatInfo(in);
    if (!msg.isEmpty()) {
        m_sink.showMessage(msg);
        return SaveResult::CheckFailed;
    }

    if (state.patId < 1) {
        QString tel;
        QString address;
        if (!cipherFields(in, &tel, &address))
            return SaveResult::Failed;
        SqlStatement stmt(QStringLiteral(
            "INSERT INTO tcm.pat (shopId, name, gender, age, tel, tel1, address, wrDate) "
            "VALUES (:shopId, :name, :gender, :age, :tel, :tel1, :address, :wrDate)"));
        stmt.bind(QStringLiteral(":shopId"), m_shopId.toInt())
            .bind(QStringLiteral(":name"), in.name.trimmed())
            .bind(QStringLiteral(":gender"), in.gender)
            .bind(QStringLiteral(":age"), in.age.trimmed().toInt())
            .bind(QStringLiteral(":tel"), tel)
            .bind(QStringLiteral(":tel1"), Tel1Of(in.tel))
            .bind(QStringLiteral(":address"), address)
            .bind(QStringLiteral(":wrDate"), SqlDateTime(m_clock.today().startOfDay()));
        if (!m_db.ExecSql(stmt, true)) {
            m_sink.showMessage(kSaveFailed);
            return SaveResult::Failed;
        }
        const int patId = findNewPat(in);
        if (patId < 1) {
            // The row is written but could not be read back: say so, or the
            // user would type the patient in again.
            qCWarning(lcApp) << "a new patient row was written but not read back";
            m_sink.showMessage(kSavedNotReadBack);
            return SaveResult::Failed;
        }
        // The patient stays written even when the visit is not: saving again
        // adds the visit to this patient instead of a second patient.
        state.patId = patId;
        QString num;
        if (!insertVisit(patId, GetClinicTimes(m_db, m_shopId, QString::number(patId)), &num)) {
            m_sink.showMessage(kSaveFailed);
            return SaveResult::Failed;
        }
        state.outpatNum = num;
        m_sink.showMessage(kSaveOk);
        return SaveResult::Saved;
    }

    // A selected patient: the details are written in both cases, so the
    // success message never covers edits that were dropped.
    if (!updatePat(in, state.patId)) {
        m_sink.showMessage(kSaveFailed);
        return SaveResult::Failed;
    }
    if (state.outpatNum.isEmpty()) {
        const std::optional<bool> today = hasVisitToday(state.patId);
        if (!today)
            return SaveResult::Nothing;
        if (!*today) {
            QString num;
            if (!insertVisit(state.patId,
                             GetClinicTimes(m_db, m_shopId, QString::number(state.patId)),
                             &num)) {
                m_sink.showMessage(kSaveFailed);
                return SaveResult::Failed;
            }
            state.outpatNum = num;
        }
    }
    m_sink.showMessage(kSaveOk);
    return SaveResult::Saved;
}

} // namespace hs
