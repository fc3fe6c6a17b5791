#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace hs::durable {

// File operations the install relies on to survive a crash or power loss:
// data reaches the disk (fsync) before the step that depends on it is taken.
// Removals are best effort where they only clean up (their result says
// whether the file is gone); everything an install depends on is checked.

[[nodiscard]] bool syncDir(const QString &dir);
// Writes all of data to fd, retrying short and interrupted writes.
[[nodiscard]] bool writeAll(int fd, const char *data, qint64 size);
// Writes path through a temporary file and a rename, both synced: a reader
// sees the old content or the new, never a mix. The file is owner-only.
[[nodiscard]] bool writeAtomic(const QString &path, const QByteArray &bytes);
bool removeSynced(const QString &path); // true also when it did not exist
// rename(2), synced: replaces `to` in one step, so `to` is never missing.
[[nodiscard]] bool renameSynced(const QString &from, const QString &to);
// Keeps the file at `live` also under the name `kept` (a hard link, or a
// synced copy where the filesystem has none), replacing an older `kept`.
[[nodiscard]] bool keepAlso(const QString &live, const QString &kept);
// Both names lead to the same file (lstat: device and inode).
bool sameFile(const QString &a, const QString &b);
// Creates dir (or takes an existing real directory, never a symlink) with
// owner-only permissions.
[[nodiscard]] bool makePrivateDir(const QString &dir);
bool removeTree(const QString &dir);
bool exists(const QString &path); // lstat: a dangling symlink exists too
// Bytes an unprivileged writer can still put on dir's filesystem.
std::optional<qint64> freeBytes(const QString &dir);

// SHA-256 of everything readable from fd, lower-case hex; fd is left at its end.
std::optional<QByteArray> sha256Hex(int fd, qint64 *bytes = nullptr);

} // namespace hs::durable
