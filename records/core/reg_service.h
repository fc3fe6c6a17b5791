#pragma once

#include "patients/pat_checks.h"
#include "patients/patient_service.h"
#include "records/core/records_context.h"

#include <QList>
#include <QString>

#include <optional>

namespace hs {

// The registration window's match list holds nine rows.
inline constexpr int kRegMatchRows = 9;

enum class RegMatchBy { NamePrefix, Tel1 };

// Patients of the signed-in clinic whose name begins with the text, or whose
// stored last four phone digits equal it; at most nine, newest first. No
// value when the query failed.
std::optional<QList<PatTileData>> SearchRegPat(
    const RecordsContext &ctx, RegMatchBy by, const QString &text);

struct RegResult
{
    bool ok = false;
    int patId = 0;
    QString outpatNum;
};

// A new patient with the first visit: the field checks in order (the first
// failure's message shown, nothing written), then the pat row and its visit
// row in one transaction, the visit taking the id the insert gave the patient.
// A failure shows "保存失败" and leaves nothing behind, so saving again never
// doubles the patient. in.age may be normalised to "0".
RegResult RegisterNewPat(const RecordsContext &ctx, PatInput &in);

// One more visit of a known patient of the clinic, counted on from the
// patient's visits of every year. "保存失败" on failure.
RegResult RegisterVisit(const RecordsContext &ctx, int patId);

// The gender the two boxes give: "男" wins when both are ticked; empty when
// none is.
QString GenderOfBoxes(bool male, bool female);

} // namespace hs
