#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace hs {

// Release numbers are dotted whole numbers ("2.10.1"). They compare component
// by component as numbers, so "2.10" is newer than "2.9"; a missing component
// counts as 0 ("2.1" equals "2.1.0"). Gives <0, 0 or >0, or nothing when
// either text is not such a number.
std::optional<int> compareVersions(const QString &a, const QString &b);

bool isVersionText(const QString &text);

// What a publisher may sign: at most kMaxReleaseParts parts of at most
// kMaxReleasePart each. A slip such as 999999999 would otherwise become a
// floor no later release can pass.
inline constexpr int kMaxReleaseParts = 4;
inline constexpr qulonglong kMaxReleasePart = 9999;
bool isReleaseVersion(const QString &text);

} // namespace hs
