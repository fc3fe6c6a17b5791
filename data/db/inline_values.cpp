#include "data/db/inline_values.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlField>
#include <QStringView>

namespace hs {

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Length of a quoted run starting at i; a doubled quote stands for itself and,
// in an E'' string, a backslash escapes the next character. Runs to the end
// when unterminated.
qsizetype quotedLength(QStringView s, qsizetype i, QChar quote, bool backslashes)
{
    qsizetype j = i + 1;
    while (j < s.size()) {
        if (backslashes && s[j] == u'\\') {
            j += 2;
            continue;
        }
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

// A dollar-quoted body ($tag$ ... $tag$) starting at i; 0 when i starts none.
qsizetype dollarQuotedLength(QStringView s, qsizetype i)
{
    qsizetype j = i + 1;
    while (j < s.size() && isNameChar(s[j]))
        ++j;
    if (j >= s.size() || s[j] != u'$' || (j > i + 1 && s[i + 1].isDigit()))
        return 0;
    const QStringView tag = s.mid(i, j + 1 - i);
    const qsizetype end = s.indexOf(tag, j + 1);
    return end < 0 ? s.size() - i : end + tag.size() - i;
}

QString literal(const QVariant &value, const QSqlDriver &driver)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::QByteArray) {
        QSqlField bytes(QString(), value.metaType());
        bytes.setValue(value);
        return driver.formatValue(bytes);
    }
    QSqlField text(QString(), QMetaType(QMetaType::QString));
    text.setValue(value.typeId() == QMetaType::Bool
            ? QString::fromLatin1(value.toBool() ? "true" : "false")
            : value.toString());
    return driver.formatValue(text);
}

} // namespace

QString inlineValues(const QString &text, const QList<QPair<QString, QVariant>> &params,
    const QSqlDriver &driver, QString *error)
{
    QHash<QString, QString> values;
    for (const auto &[name, value] : params)
        values.insert(name.startsWith(u':') ? name.mid(1) : name, literal(value, driver));

    const QStringView s(text);
    QString out;
    out.reserve(text.size() + 32 * values.size());
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        qsizetype n = 0;
        if (c == u'\'') {
            const bool escapes = i > 0 && (s[i - 1] == u'E' || s[i - 1] == u'e')
                && (i < 2 || !isNameChar(s[i - 2]));
            n = quotedLength(s, i, c, escapes);
        } else if (c == u'"') {
            n = quotedLength(s, i, c, false);
        } else if (c == u'-' && i + 1 < s.size() && s[i + 1] == u'-') {
            const qsizetype end = s.indexOf(u'\n', i);
            n = (end < 0 ? s.size() : end) - i;
        } else if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'*') {
            const qsizetype end = s.indexOf(u"*/", i + 2);
            n = (end < 0 ? s.size() : end + 2) - i;
        } else if (c == u'$' && (i == 0 || !isNameChar(s[i - 1]))) {
            n = dollarQuotedLength(s, i);
        } else if (c == u':' && i + 1 < s.size() && s[i + 1] == u':') {
            n = 2; // a cast
        } else if (c == u':' && i + 1 < s.size() && isNameStart(s[i + 1])) {
            qsizetype j = i + 1;
            while (j < s.size() && isNameChar(s[j]))
                ++j;
            const QString name = s.mid(i + 1, j - i - 1).toString();
            const auto found = values.constFind(name);
            if (found == values.constEnd()) {
                if (error)
                    *error = QStringLiteral("no value for placeholder :%1").arg(name);
                return {};
            }
            out += *found;
            i = j;
            continue;
        }
        if (n > 0) {
            out += s.mid(i, n);
            i += n;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace hs
