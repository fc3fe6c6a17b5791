#include "tests/support/temp_program_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace hs::test {

void ensureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "hengsu-test";
    static char *argv[] = { name, nullptr };
    // Lives until the test program ends.
    new QCoreApplication(argc, argv);
}

TempProgramDir::TempProgramDir()
{
    ensureCoreApplication();
    if (m_dir.isValid())
        QDir(m_dir.path()).mkpath(QStringLiteral("db"));
}

bool TempProgramDir::isValid() const
{
    return m_dir.isValid() && QFileInfo(dbDir()).isDir();
}

QString TempProgramDir::path() const
{
    return m_dir.path();
}

QString TempProgramDir::dbDir() const
{
    return filePath(QStringLiteral("db"));
}

QString TempProgramDir::filePath(const QString &relative) const
{
    return QDir(m_dir.path()).filePath(relative);
}

bool TempProgramDir::touch(const QString &relative) const
{
    const QString file = filePath(relative);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Append);
}

} // namespace hs::test
