#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QString>

namespace hs {

// A small INI document in the classic Windows form: "[section]" lines and
// "key=value" lines, sections and keys matched without regard to case, the
// first occurrence winning. Lines it does not change (comments, other keys,
// bytes in other encodings) are written back exactly as they were read, so a
// file shared with other programs stays theirs. Values are UTF-8 text, stored
// as written (no quoting, no escapes); a line break inside a value
// becomes a blank, so a value can never add lines.
class IniFile
{
public:
    // Reads the file; a missing file gives an empty document. False when the
    // file exists but cannot be read.
    bool load(const QString &path, QString *error = nullptr);
    // Writes the whole document atomically. New files get `permissions`
    // (none: the default), existing files keep theirs unless `forcePermissions`.
    bool save(const QString &path, QString *error = nullptr,
        QFileDevice::Permissions permissions = {}, bool forcePermissions = false) const;

    bool contains(const QString &section, const QString &key) const;
    QString value(
        const QString &section, const QString &key, const QString &defaultValue = {}) const;
    void setValue(const QString &section, const QString &key, const QString &value);

private:
    struct Line
    {
        QByteArray raw; // without the line end
        QString section; // for section lines
        QString key; // for key lines
        QString value; // for key lines
        enum Kind { Other, Section, Key } kind = Other;
    };
    qsizetype findSection(const QString &section) const;
    qsizetype findKey(const QString &section, const QString &key) const;

    QList<Line> m_lines;
    QByteArray m_eol = "\n";
};

} // namespace hs
