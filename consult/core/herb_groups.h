#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace hs {
class TDMServer;
}

namespace hs::consult {

// One row of pre_herb_grp as the recommendation reads it.
struct HerbGrpRow
{
    QString id;
    QString symId;
    int type = 0; // 8 recommended, 9 further, 10 further without sub-formula and points
    QString syn;
    QString pre;
    QString preSub;
    QString herIds;
    QString herIdsSub;
    QString ids;    // indicating symptom groups: "," between groups, "-" inside, "(...)" optional
    QString idsNum; // per group the count that must be present
    QString preGrpNum;
    QString author;
    QString acuIds;
    QString acuUseway;
};

// One offered group: the arguments of TSynFrm::SetPre.
struct OfferedGroup
{
    int tag = 0; // 1 type 8, 2 type 9, 3 type 10
    QString synId;
    QString synName;
    QString preId = QStringLiteral("0");
    QString preName;    // name + " " + count + "味"
    QString preSubName; // sub-formula name + count + "味" (types 8 and 9)
    QString score;
    QString hint;       // "推荐" for type 8
    QString taboo;
    QString author;
    int fromType = 0;
    QString herIds;     // rebuilt herb list ("id,name,dosage,unit" joined by "|")
    QString herIdsSub;
    int preGrpId = 0;
    QString acuIds;
    QString acuUseway;
};

// Groups offered under one name ("川芎茶调散 8味" twice) are told apart in
// their tag: by their syndrome where it differs, else by the herbs only one
// of them holds ("有白芷 无细辛").
void TellApart(QList<OfferedGroup> &groups);

struct HerbGroupPick
{
    QList<OfferedGroup> groups; // in the order offered, at most 1 + 3 + 2
    QStringList faults;         // one line per row skipped for bad data
};

// ChkIds: every indicating group has at least its required count of symptoms
// among the run's codes (five-digit codes joined by ","), codes compared whole.
// An empty ids holds. A required count that is not a number sets *ok false.
bool ChkIds(const QString &ids, const QString &idsNum, const QString &codeText, bool *ok = nullptr);

// The herb list rebuilt from a stored one: entries with a herb id contribute
// their first four fields; *count is the number of contributions. An entry
// with a herb id and fewer than four fields sets *ok false.
QString RebuildHerbList(const QString &herIds, int *count, bool *ok = nullptr);

// Picks the groups of the main symptom's rows (read in descending symLen) for
// a run's codes: one of type 8, three of type 9, two of type 10; rows failing
// their indication are passed over; a row with bad data is skipped and named
// in the faults.
HerbGroupPick PickHerbGroups(const QList<HerbGrpRow> &rows, const QString &codeText);

// The rows of pre_herb_grp of one main symptom, read through the data module
// and kept in memory per main symptom for the rest of the run of the program.
class HerbGroupSource
{
public:
    explicit HerbGroupSource(TDMServer *db) : m_db(db) {}

    // Rows of type 8 or more of main symptom m, by descending symLen; *ok false
    // when the query failed (the data module has shown its message).
    QList<HerbGrpRow> Rows(const QString &mainId, bool *ok = nullptr);
    // GetHerbGrp: the groups to offer for main symptom m and a run's codes;
    // nothing without a main symptom.
    HerbGroupPick GetHerbGrp(const QString &mainId, const QString &codeText);

    int cachedCount() const { return static_cast<int>(m_cache.size()); }

private:
    TDMServer *m_db;
    QHash<QString, QList<HerbGrpRow>> m_cache;
};

} // namespace hs::consult
