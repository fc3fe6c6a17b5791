#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace hs::durable {

// File operations the install relies on to survive a crash or power loss:
// data reaches the disk (fsync) before the step that depends on it is taken.

bool syncDir(const QString &dir);
// Writes all of data to fd, retrying short and interrupted writes.
bool writeAll(int fd, const char *data, qint64 size);
// Writes path through a temporary file and a rename, both synced: a reader
// sees the old content or the new, never a mix.
bool writeAtomic(const QString &path, const QByteArray &bytes);
bool removeSynced(const QString &path); // true also when it did not exist
bool renameSynced(const QString &from, const QString &to);
// Creates dir (or takes an existing real directory, never a symlink) with
// owner-only permissions.
bool makePrivateDir(const QString &dir);
bool removeTree(const QString &dir);
bool exists(const QString &path); // lstat: a dangling symlink exists too

// SHA-256 of everything readable from fd, lower-case hex; fd is left at its end.
std::optional<QByteArray> sha256Hex(int fd, qint64 *bytes = nullptr);

} // namespace hs::durable
