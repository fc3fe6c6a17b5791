#pragma once

#include "engine/taliease.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace hs::consult {

inline constexpr int kSymSearchLimit = 51;
inline constexpr int kSynSearchLimit = 11;

// The search text as the boxes read it: trimmed, upper-cased, UTF-8.
std::string SearchKey(const QString &text);

// edtSymNameChange: entries of type "1" whose pinyin or name contains the key,
// in list order (short names first), at most `limit`. A category tag other
// than 0 or 1 keeps only entries of that classId; a sex code ("1", "2", see
// PatientSexCode) keeps entries of gender "3" or that code; entries without a
// name are skipped. Returns indexes into the list.
std::vector<int> SearchSymptoms(const TAlieaseList &aliases, std::string_view key, int categoryTag,
    const QString &sexCode, int limit = kSymSearchLimit);

// edtSynChange: entries of type "2" (syndrome) or "8" (TCM diagnosis), no
// category or sex filter, at most `limit`.
std::vector<int> SearchDiagnoses(
    const TAlieaseList &aliases, std::string_view key, int limit = kSynSearchLimit);

} // namespace hs::consult
