#pragma once

#include "patients/pat_checks.h"

#include <QList>
#include <QString>

#include <optional>

namespace hs {

class Cipher;
class Clock;
class MessageSink;
class TDMServer;

// One found patient, as a tile shows it (phone and address deciphered, the
// age brought to the current year).
struct PatTileData
{
    int PatId = 0;
    QString Name;
    QString Gender;
    QString Age;
    QString Tel;
    QString Address;
};

struct PatSearch
{
    enum class By { NamePrefix, Tel1 };
    By by = By::NamePrefix;
    QString text; // the trimmed name prefix, or four digits
};

// Current patient and visit of the main window.
struct PatVisitState
{
    int patId = 0;     // 0: none
    QString outpatNum; // empty: none
};

// Patients and visit rows of the signed-in clinic: search, receive a patient
// for a new visit, save a patient's details. Messages go to the sink.
class PatientService
{
public:
    enum class SaveResult {
        CheckFailed, // a field check failed; its message was shown
        Failed,      // a statement failed; its message was shown
        Saved,       // details (and, where needed, the visit) written
        Nothing,     // nothing to do, nothing shown
    };

    PatientService(TDMServer &db, const Cipher &cipher, const Clock &clock, MessageSink &sink);

    void SetSignIn(const QString &shopId, const QString &userId);

    // At most ten patients; no value when the query failed.
    std::optional<QList<PatTileData>> SearchPat(const PatSearch &cond) const;

    // Creates the visit row for a patient taken from a tile. On success the
    // new outpatient number is stored in state; the patient is set too.
    bool ReceivePat(int patId, PatVisitState &state);

    // The patient save of the patient bar. in.age may be normalised to "0".
    // A new patient written whose visit could not be: Failed, with state's
    // patient set (the next save adds the visit).
    SaveResult SavePatInfo(PatInput &in, PatVisitState &state);

private:
    bool insertVisit(int patId, const QString &clinicTimes, QString *outpatNum);
    // Cipher texts of the phone and address; false (message shown) when the
    // crypto library failed, so no empty cipher text is ever stored.
    bool cipherFields(const PatInput &in, QString *tel, QString *address) const;
    bool updatePat(const PatInput &in, int patId);
    int findNewPat(const PatInput &in) const;
    int ageToStore(const PatInput &in, int patId) const;
    std::optional<bool> hasVisitToday(int patId) const;

    TDMServer &m_db;
    const Cipher &m_cipher;
    const Clock &m_clock;
    MessageSink &m_sink;
    QString m_shopId;
    QString m_userId;
};

} // namespace hs
