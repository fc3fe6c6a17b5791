#pragma once

#include <QString>
#include <QTemporaryDir>

namespace hs::test {

// Creates the QCoreApplication that Qt SQL needs to load its drivers, once per
// test program (GoogleTest's own main has none). Every helper here calls it.
void ensureCoreApplication();

// A temporary program folder with an empty db/ below it, removed afterwards.
class TempProgramDir
{
public:
    TempProgramDir();

    bool isValid() const;
    QString path() const; // the program folder
    QString dbDir() const; // path() + "/db"
    QString filePath(const QString &relative) const; // path() + "/" + relative
    // Creates an empty file (folders as needed); an empty "*.db" file is a
    // valid empty SQLite database.
    bool touch(const QString &relative) const;

private:
    QTemporaryDir m_dir;
};

} // namespace hs::test
