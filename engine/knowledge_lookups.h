#pragma once

#include "engine/taliease.h"

#include <string>
#include <string_view>

namespace hs {

// Lookups over the alias list and the catalogue list. Each scans from the first
// entry and stops at the first hit; ids are compared as text, exactly.

// Standard name of a symptom id (type "1", stdTag "1", name not empty), or "".
std::string GetSymNameById(const TAlieaseList &LstAliases, std::string_view id);

// Name of a herbal piece (classId "1") of the catalogue, or "".
std::string GetHerbNameById(const TAlieaseList &LstHerbPrice, std::string_view herId);

// Price of the catalogue entry with this id and classId, or 0.
double GetHerbPriceById(
    const TAlieaseList &LstHerbPrice, std::string_view herId, std::string_view classId);

// Herb list text ("id,name,dosage,unit" joined by "|") of the formulas of preId
// (formula ids separated by ","), in alias-list order; herb names come from the
// catalogue. A herb entry without exactly three fields is left out.
std::string GetherbIds(
    const TAlieaseList &LstAliases, const TAlieaseList &LstHerbPrice, std::string_view preId);

// Names of the symptoms that justify a formula adjustment, joined by "，", when
// every item of prAdSymIds ("," between items, "|" between alternatives) has an
// alternative among symIds (five-digit ids separated by ","); otherwise "".
std::string GetPrAdjustSym(
    const TAlieaseList &LstAliases, std::string_view symIds, std::string_view prAdSymIds);

} // namespace hs
