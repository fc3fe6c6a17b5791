#include "data/db/sql_dialect.h"

#include <QDate>
#include <QStringView>

namespace hs {

namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Length of a quoted run starting at i (the quote character repeated twice
// inside stands for itself); runs to the end when unterminated.
qsizetype quotedLength(QStringView s, qsizetype i, QChar quote)
{
    qsizetype j = i + 1;
    while (j < s.size()) {
        if (s[j] == quote) {
            if (j + 1 < s.size() && s[j + 1] == quote) {
                j += 2;
                continue;
            }
            return j + 1 - i;
        }
        ++j;
    }
    return s.size() - i;
}

// "[name]" with a plain identifier inside; 0 when i does not start one.
qsizetype bracketLength(QStringView s, qsizetype i)
{
    qsizetype j = i + 1;
    if (j >= s.size() || !isWordStart(s[j]))
        return 0;
    while (j < s.size() && isWordChar(s[j]))
        ++j;
    return j < s.size() && s[j] == u']' ? j + 1 - i : 0;
}

} // namespace

QString adaptSql(const QString &text, SqlDialect dialect)
{
    const QStringView s(text);
    QString out;
    out.reserve(text.size() + 16);
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype n = quotedLength(s, i, c);
            out += s.mid(i, n);
            i += n;
        } else if (c == u'-' && i + 1 < s.size() && s[i + 1] == u'-') {
            qsizetype j = s.indexOf(u'\n', i);
            j = j < 0 ? s.size() : j;
            out += s.mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'*') {
            qsizetype j = s.indexOf(u"*/", i + 2);
            j = j < 0 ? s.size() : j + 2;
            out += s.mid(i, j - i);
            i = j;
        } else if (c == u'[') {
            const qsizetype n = bracketLength(s, i);
            if (n > 0) {
                out += u'"';
                out += s.mid(i + 1, n - 2);
                out += u'"';
                i += n;
            } else {
                out += c;
                ++i;
            }
        } else if (isWordStart(c)) {
            qsizetype j = i;
            while (j < s.size() && isWordChar(s[j]))
                ++j;
            const QStringView word = s.mid(i, j - i);
            // Placeholders and qualified parts (":like", "t.like") are names, not keywords.
            const QChar before = i > 0 ? s[i - 1] : QChar();
            const bool keywordPlace = before != u':' && before != u'.';
            if (keywordPlace && dialect == SqlDialect::Postgres
                && word.compare(u"LIKE", Qt::CaseInsensitive) == 0) {
                out += QStringLiteral("ILIKE");
            } else if (keywordPlace && dialect == SqlDialect::Sqlite
                && word.compare(u"CURRENT_TIMESTAMP", Qt::CaseInsensitive) == 0) {
                out += QStringLiteral("(strftime('%Y-%m-%dT%H:%M:%f','now','localtime'))");
            } else {
                out += word;
            }
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QVariant adaptValue(const QVariant &value, SqlDialect dialect)
{
    Q_UNUSED(dialect);
    if (value.isNull())
        return value;
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        return value.toDateTime().toLocalTime().toString(
            QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return value;
    }
}

QVariant idValue(const QString &text)
{
    bool ok = false;
    const qlonglong id = text.trimmed().toLongLong(&ok);
    return ok ? QVariant(id) : QVariant(text);
}

QDateTime sqlDateTime(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toLocalTime();
    case QMetaType::QDate:
        return value.toDate().startOfDay();
    default:
        break;
    }
    QString text = value.toString().trimmed();
    if (text.size() > 10 && text[10] == u'T')
        text[10] = u' ';
    for (const QString &format : { QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"),
             QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm") }) {
        const QDateTime dt = QDateTime::fromString(text, format);
        if (dt.isValid())
            return dt;
    }
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return day.isValid() ? day.startOfDay() : QDateTime();
}

} // namespace hs
