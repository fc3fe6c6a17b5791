#pragma once

#include <QString>
#include <QStringList>

namespace hs {

// db/set.ini, shared with the updater. Opened and closed on every use; a
// missing file or key reads as the default. Every value is ASCII text.
class SetIni
{
public:
    explicit SetIni(QString dbDir);

    QString path() const;
    bool exists() const;
    QString read(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    [[nodiscard]] bool write(const QString &section, const QString &key, const QString &value) const;

    // Typed access to the known keys, with their defaults.
    QString loginUser() const;                 // LOGIN/USER, ""
    QString loginPwd() const;                  // LOGIN/PWD, ""
    QString version() const;                   // Version/version, ""
    QString upted() const;                     // Version/upted, "0"
    QString versionDate(const QString &today) const; // Version/date, today ("yyyymmdd")
    QString aiHint() const;                    // SET/AIHint, "0"
    QString chk() const;                       // CHK/CHK, "0"
    QString colWidths(const QString &key) const; // COLW/<key>, ""

private:
    QString m_dbDir;
};

} // namespace hs
