#pragma once

#include "engine/taliease.h"
#include "records/core/med_history.h"

#include <QString>

namespace hs {

// The record text of a stored visit: its selected items by group, its
// formulas with herbs and doses, its acupuncture points and method. Lines are
// separated by "\n"; the text only ever goes to the screen.

// Name of a selected item as the restore looks it up: class "9" among the
// TCM diagnoses (type "8"), "10" among the syndromes (type "2"), any other
// among the symptoms (type "1"); standard names only; "" when unknown.
QString GetSymName(const TAlieaseList &aliases, const QString &classId, const QString &id);

// The items of symIds ("|" between items, "," between fields) by group:
// 【症状】, 【疾病诊断】, 【舌象】, 【脉象】, 【诊断/辩证】.
QString GetSymBySymIds(const TAlieaseList &aliases, const QString &symIds);

// One herbal prescription item ("1|id,dosage,price|...|doses,use,frequency,remark,decoction").
QString SetHerbRcd(const TAlieaseList &herbPrice, const QString &herbIds);

// The acupuncture item ("4|id,count,price|...|method").
QString SetOpe(const TAlieaseList &aliases, const QString &acuIds);

// The orders of prContent ("&" between items; kinds 1, 2 formulas, 4 acupuncture).
QString GetItems(
    const TAlieaseList &aliases, const TAlieaseList &herbPrice, const QString &prContent);

// 【用药确认】 with a line per "仍然使用" (time, doctor, finding with its rule);
// empty when the doctor confirmed nothing.
QString OverridesText(const QList<MedOverride> &overrides);

// The whole record of a visit: name, phone (left out when it cannot be
// deciphered), time, an empty line, the items, the orders and the findings the
// doctor confirmed.
QString MedRecordText(
    const MedRecord &record, const TAlieaseList &aliases, const TAlieaseList &herbPrice);

} // namespace hs
