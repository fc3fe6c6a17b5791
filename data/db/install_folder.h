#pragma once

#include <QString>

namespace hs {

// The installation folder db/ holds the settings, the remembered password's
// cipher text and the database files: it and everything directly in it are
// the owner's only (0700 for the folder and its subfolders, 0600 for files).
// Symbolic links are left alone. False, with the first failure in *error,
// when a mode could not be set.
[[nodiscard]] bool RestrictInstallationFolder(const QString &dbDir, QString *error = nullptr);

} // namespace hs
