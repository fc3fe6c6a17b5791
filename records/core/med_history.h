#pragma once

#include "records/core/records_context.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace hs {

// The record history lists at most this many visits.
inline constexpr int kMedCards = 14;

// One visit card. It remembers the table its row lives in, so reading and
// saving it never depend on which year it is now.
struct MedCard
{
    int medId = 0; // his_reg_a.id in its table
    int year = 0; // 0: the live table; else the archive year
    int patId = 0;
    QString outpatNum;
    QDateTime wrDate;
    QString tcmDisease;
    QString returnPhone;
    int clinicTimes = 0;
    int drId = 0;
};

// The visits of a patient of the signed-in clinic in one calendar year, newest
// first, at most kMedCards: this year's from the live table; an earlier
// year's from its archive together with the rows of that year the archive run
// has not moved yet. A missing archive means no visits there. No value when a
// query failed.
std::optional<QList<MedCard>> GetMedLst(const RecordsContext &ctx, int patId, int year);

// One "仍然使用" of the prescription's safety confirmation: who, when, what.
struct MedOverride
{
    QDateTime confirmedAt;
    QString userName;
    QString finding;
};

// One visit's record as stored.
struct MedRecord
{
    QString Name;
    QString tel; // deciphered; empty when it cannot be
    bool telOk = false;
    QDateTime wrDate;
    QString symIds;
    QString prContent;
    QString tcmDisease;
    QString returnPhone;
    // Each "仍然使用" of the safety confirmation kept with the visit, oldest first.
    QList<MedOverride> overrides;
};

// Reads the card's own row (its table, its id, the clinic) and the findings the
// doctor confirmed for it. No value when a query failed or the row is not there.
std::optional<MedRecord> GetMed1(const RecordsContext &ctx, const MedCard &card);

// The follow-up results offered by the radio buttons rb1..rb4.
QStringList ReturnPhoneChoices();

// Writes the follow-up result into the card's own row; false (and nothing
// claimed) when no row took it.
bool SaveReturnPhone(const RecordsContext &ctx, const MedCard &card, const QString &result);

// "诊次：" of a card: "初诊" for a first visit, else "第N诊".
QString ClinicTimesCaption(int clinicTimes);

} // namespace hs
