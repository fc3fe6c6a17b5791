#include "data/db/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace hs {

namespace {

QString decode(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).trimmed();
}

} // namespace

bool IniFile::load(const QString &path, QString *error)
{
    m_lines.clear();
    m_eol = "\n";
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray data = file.readAll();
    file.close();
    if (data.contains("\r\n"))
        m_eol = "\r\n";
    QList<QByteArray> raws = data.split('\n');
    if (!raws.isEmpty() && raws.last().isEmpty())
        raws.removeLast(); // the final line end
    QString section;
    bool first = true;
    for (QByteArray raw : raws) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        Line line;
        line.raw = raw;
        QByteArray text = raw;
        if (first && text.startsWith("\xEF\xBB\xBF"))
            text = text.mid(3);
        first = false;
        const QByteArray t = text.trimmed();
        if (t.startsWith('[') && t.contains(']')) {
            line.kind = Line::Section;
            section = decode(t.mid(1, t.lastIndexOf(']') - 1));
            line.section = section;
        } else if (!t.isEmpty() && !t.startsWith(';') && !t.startsWith('#') && t.contains('=')) {
            const qsizetype eq = t.indexOf('=');
            line.kind = Line::Key;
            line.section = section;
            line.key = decode(t.left(eq));
            line.value = decode(t.mid(eq + 1));
        }
        m_lines.append(line);
    }
    return true;
}

bool IniFile::save(const QString &path, QString *error, QFileDevice::Permissions permissions,
    bool forcePermissions) const
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create folder %1").arg(info.absolutePath());
        return false;
    }
    const bool existed = info.exists();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The temporary file starts owner-only; narrow or keep before any byte is written.
    if (permissions != QFileDevice::Permissions() && (!existed || forcePermissions)
        && !file.setPermissions(permissions)) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    QByteArray data;
    for (const Line &line : m_lines)
        data += line.raw + m_eol;
    if (file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

qsizetype IniFile::findSection(const QString &section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Line::Section
            && m_lines[i].section.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qsizetype IniFile::findKey(const QString &section, const QString &key) const
{
    const qsizetype start = findSection(section);
    if (start < 0)
        return -1;
    for (qsizetype i = start + 1; i < m_lines.size() && m_lines[i].kind != Line::Section; ++i) {
        if (m_lines[i].kind == Line::Key && m_lines[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    return findKey(section, key) >= 0;
}

QString IniFile::value(
    const QString &section, const QString &key, const QString &defaultValue) const
{
    const qsizetype i = findKey(section, key);
    return i < 0 ? defaultValue : m_lines[i].value;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &text)
{
    // A value is one line: a line break inside must not add keys of its own.
    QString value = text;
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    const qsizetype at = findKey(section, key);
    if (at >= 0) {
        Line &line = m_lines[at];
        line.value = value.trimmed();
        line.raw = line.key.toUtf8() + '=' + line.value.toUtf8();
        return;
    }
    Line line;
    line.kind = Line::Key;
    line.section = section;
    line.key = key;
    line.value = value.trimmed();
    line.raw = key.toUtf8() + '=' + line.value.toUtf8();

    const qsizetype start = findSection(section);
    if (start >= 0) {
        // After the section's last non-empty line, before the blank lines that end it.
        qsizetype end = start + 1;
        while (end < m_lines.size() && m_lines[end].kind != Line::Section)
            ++end;
        qsizetype pos = end;
        while (pos > start + 1 && m_lines[pos - 1].raw.trimmed().isEmpty())
            --pos;
        m_lines.insert(pos, line);
        return;
    }
    if (!m_lines.isEmpty() && !m_lines.last().raw.trimmed().isEmpty())
        m_lines.append(Line {});
    Line head;
    head.kind = Line::Section;
    head.section = section;
    head.raw = '[' + section.toUtf8() + ']';
    m_lines.append(head);
    m_lines.append(line);
}

} // namespace hs
