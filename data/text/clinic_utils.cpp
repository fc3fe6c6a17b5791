#include "data/text/clinic_utils.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace hs {

namespace {

// Characters that break the stored list texts, the SQL of older tools or the
// printed sheets. The apostrophe is kept apart, as the main window keeps it in
// its own hidden label.
constexpr char16_t kForbidden[] = u"`~@#$%^&_+=;\"\u201C\u201D,.\u3001?\uFF1F\u3002|"
                                  u"\u300A\u300B\u3010\u3011\uFF5B\uFF5D[]{}<>";
constexpr char16_t kApostrophe = u'\'';

} // namespace

bool ChkChr(const QString &text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == kApostrophe)
            return true;
        for (const char16_t *f = kForbidden; *f; ++f) {
            if (c == *f)
                return true;
        }
    }
    return false;
}

QString FmtId(const QString &id)
{
    return id.rightJustified(5, QLatin1Char('0'));
}

QString GetOutpatNum(const QString &shopId, const QDateTime &now)
{
    return now.toString(QStringLiteral("yyMMdd_")) + FmtId(shopId)
        + now.toString(QStringLiteral("HHmmss"));
}

QString CalaAge(int ageAtRegistration, const QString &regDate, const QDate &today)
{
    // Only calendar years count; months and days do not.
    const int regYear = ConverDate(regDate).date().year();
    return QString::number(ageAtRegistration + (today.year() - regYear));
}

QDateTime zeroDateTime()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QDateTime ConverDate(const QString &text)
{
    // "-" and "/" both stand for the program's date separator.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d{4})[-/](\d{1,2})[-/](\d{1,2}))"
                       R"((?:(?:\s+|T)(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:[.,](\d+))?)?)"
                       R"(\s*(Z|[+-]\d{2}(?::?\d{2})?)?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return zeroDateTime();

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return zeroDateTime();

    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        const int ms = m.hasCaptured(7) ? m.captured(7).left(3).leftJustified(3, u'0').toInt() : 0;
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
            m.hasCaptured(6) ? m.captured(6).toInt() : 0, ms);
        if (!time.isValid())
            return zeroDateTime();
    }

    if (!m.hasCaptured(8))
        return QDateTime(date, time);

    // A stamp with a zone (timestamptz) is shown in local time.
    const QString zone = m.captured(8);
    int offset = 0;
    if (zone != QLatin1String("Z")) {
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        offset = digits.left(2).toInt() * 3600 + digits.mid(2).toInt() * 60;
        if (zone.startsWith(QLatin1Char('-')))
            offset = -offset;
    }
    return QDateTime(date, time, QTimeZone(offset)).toLocalTime();
}

} // namespace hs
