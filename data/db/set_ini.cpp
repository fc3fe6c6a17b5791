#include "data/db/set_ini.h"

#include "data/db/ini_file.h"

#include <QDir>
#include <QFileInfo>

namespace hs {

SetIni::SetIni(QString dbDir)
    : m_dbDir(std::move(dbDir))
{
}

QString SetIni::path() const
{
    return QDir(m_dbDir).filePath(QStringLiteral("set.ini"));
}

bool SetIni::exists() const
{
    return QFileInfo::exists(path());
}

QString SetIni::read(const QString &section, const QString &key, const QString &defaultValue) const
{
    IniFile ini;
    if (!ini.load(path()))
        return defaultValue;
    return ini.value(section, key, defaultValue);
}

bool SetIni::write(const QString &section, const QString &key, const QString &value) const
{
    IniFile ini;
    if (!ini.load(path()))
        return false;
    ini.setValue(section, key, value);
    return ini.save(path());
}

QString SetIni::loginUser() const
{
    return read(QStringLiteral("LOGIN"), QStringLiteral("USER"));
}

QString SetIni::loginPwd() const
{
    return read(QStringLiteral("LOGIN"), QStringLiteral("PWD"));
}

QString SetIni::version() const
{
    return read(QStringLiteral("Version"), QStringLiteral("version"));
}

QString SetIni::upted() const
{
    return read(QStringLiteral("Version"), QStringLiteral("upted"), QStringLiteral("0"));
}

QString SetIni::versionDate(const QString &today) const
{
    return read(QStringLiteral("Version"), QStringLiteral("date"), today);
}

QString SetIni::aiHint() const
{
    return read(QStringLiteral("SET"), QStringLiteral("AIHint"), QStringLiteral("0"));
}

QString SetIni::chk() const
{
    return read(QStringLiteral("CHK"), QStringLiteral("CHK"), QStringLiteral("0"));
}

QString SetIni::colWidths(const QString &key) const
{
    return read(QStringLiteral("COLW"), key);
}

QString SetIni::paper() const
{
    return read(QStringLiteral("SET"), QStringLiteral("Paper"), QStringLiteral("A5"));
}

} // namespace hs
