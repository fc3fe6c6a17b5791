#pragma once

#include <QString>

namespace hs {

// What is wrong with a file of the embedded database after a failed call, as
// the message the user sees ("缺少数据库文件 …", "数据库文件 … 已损坏…"), or
// empty when the file looks sound (or there is no file: the central server)
// and the failure has another cause. `engineError` is the database engine's
// reason of the failure.
QString EmbeddedFileProblem(const QString &path, const QString &engineError);

} // namespace hs
