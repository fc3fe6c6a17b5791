#pragma once

#include <QString>

namespace hs::consult {

// The patient's sex as a filter code: "1" for a sex box reading "男", "2" for
// "女", empty (no sex filter) for anything else.
QString PatientSexCode(const QString &sexBox);

// An item of this gender ("1", "2", "3") suits a patient of this sex code: "3"
// suits everybody, and without a sex code every item suits.
bool GenderSuits(const QString &gender, const QString &sexCode);

} // namespace hs::consult
