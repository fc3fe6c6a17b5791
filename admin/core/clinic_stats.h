#pragma once

#include "engine/taliease.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace hs {

class TDMServer;

// The clinic at a glance: visits, new patients and income over a period,
// read from this clinic's visit rows (this year's table and the archives).

enum class StatsStep { Day, Week, Month };

struct StatsQuery
{
    QDate from; // first day, included
    QDate to; // last day, included
    StatsStep step = StatsStep::Day;
};

// One day, week (from Monday) or month of the period.
struct StatsBucket
{
    QDate start;
    QString label; // "12-15", "12-14起", "12月" ("26年12月" over several years)
    int visits = 0; // visit rows written
    int seen = 0; // of them with a consultation recorded (the others are "未诊")
    int newPatients = 0; // patients registered
    qint64 feeFen = 0; // stored fees, in 1/100 yuan
};

struct DoctorIncome
{
    QString drId;
    QString name; // "" when the account is gone
    int visits = 0;
    qint64 feeFen = 0;
};

struct RankedItem
{
    QString id; // herb id; empty for a diagnosis name
    QString name;
    int count = 0; // visits naming it
};

struct HerbUse
{
    QString id;
    QString name;
    QString unit;
    qint64 quantityE4 = 0; // dose x number of doses, with four decimals
    int visits = 0;
};

struct ClinicStats
{
    StatsQuery query;
    QList<StatsBucket> buckets; // every bucket of the period, also empty ones
    int visits = 0;
    int seen = 0;
    int newPatients = 0;
    qint64 feeFen = 0; // the stored fees: what the clinic charged
    // The orders' amounts from their lines (dose x price x doses), each kind
    // rounded once at its total; they may differ from the stored fees by the
    // rounding of each visit, and by visits saved before patent medicines
    // were priced.
    qint64 herbalFen = 0;
    qint64 patentFen = 0;
    qint64 treatmentFen = 0;
    QList<DoctorIncome> doctors; // highest income first
    QList<RankedItem> diagnoses; // syndromes and diagnoses, most frequent first
    QList<RankedItem> herbs; // herbal pieces prescribed, most frequent first
    QList<HerbUse> herbUse; // quantities over the period, largest first
};

// Reads the figures of one clinic; nothing when a statement failed (the data
// module has shown its message). Counts and sums are made by the database;
// the orders' texts are read once for the order kinds and the herbs. herbPrice
// gives herb names and units.
std::optional<ClinicStats> GetClinicStats(TDMServer &db, const QString &shopId,
    const TAlieaseList &herbPrice, const StatsQuery &query);

// The buckets a period is cut into (labels and starts, no figures).
QList<StatsBucket> StatsBuckets(const StatsQuery &query);

// Yuan with two decimals ("1234.50") of an amount in fen.
QString FenText(qint64 fen);

// The figures as CSV (UTF-8 with BOM so spreadsheet programs read the
// Chinese), sections separated by an empty line.
QByteArray StatsCsv(const ClinicStats &stats, const QString &clinicName);

} // namespace hs
