#include "data/text/money.h"

#include <cmath>

namespace hs {

namespace {

// Rounds an exact amount in 1/10^8 yuan to a unit of 10^digits of it,
// halves away from zero.
qint64 roundTo(__int128 e8, __int128 unit)
{
    const __int128 a = e8 < 0 ? -e8 : e8;
    const __int128 q = (a + unit / 2) / unit;
    return static_cast<qint64>(e8 < 0 ? -q : q);
}

} // namespace

std::optional<qint64> ParseFixed(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (t[0] == u'+' || t[0] == u'-') {
        negative = t[0] == u'-';
        ++i;
    }
    qint64 whole = 0;
    int wholeDigits = 0;
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        if (++wholeDigits > 12)
            return std::nullopt;
        whole = whole * 10 + (t[i].unicode() - u'0');
    }
    qint64 frac = 0;
    int fracDigits = 0;
    if (i < t.size() && t[i] == u'.') {
        ++i;
        for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
            if (++fracDigits > kFixedDecimals)
                return std::nullopt;
            frac = frac * 10 + (t[i].unicode() - u'0');
        }
    }
    if (i != t.size() || wholeDigits + fracDigits == 0)
        return std::nullopt;
    for (int d = fracDigits; d < kFixedDecimals; ++d)
        frac *= 10;
    const qint64 value = whole * kFixedScale + frac;
    return negative ? -value : value;
}

std::optional<qint64> ParseWhole(QStringView text)
{
    const std::optional<qint64> v = ParseFixed(text);
    if (!v || *v % kFixedScale != 0 || text.contains(u'.'))
        return std::nullopt;
    return *v / kFixedScale;
}

qint64 PriceFromDouble(double price)
{
    return std::llround(price * static_cast<double>(kFixedScale));
}

QString FormatFixed(qint64 value, int minDecimals)
{
    const bool negative = value < 0;
    const qint64 a = negative ? -value : value;
    QString frac = QStringLiteral("%1").arg(a % kFixedScale, kFixedDecimals, 10, QLatin1Char('0'));
    while (frac.size() > minDecimals && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString text = (negative ? QStringLiteral("-") : QString()) + QString::number(a / kFixedScale);
    if (!frac.isEmpty())
        text += QLatin1Char('.') + frac;
    return text;
}

Money Money::Line(qint64 price, qint64 quantity)
{
    Money m;
    m.m_e8 = static_cast<__int128>(price) * quantity;
    return m;
}

Money Money::Fixed(qint64 amount)
{
    Money m;
    m.m_e8 = static_cast<__int128>(amount) * kFixedScale;
    return m;
}

Money Money::Stored(const QVariant &value)
{
    if (value.isNull())
        return {};
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return {};
    if (const std::optional<qint64> fixed = ParseFixed(text))
        return Fixed(*fixed);
    // SQLite may hand a sum back as a real ("1.0e2", "0.30000000000000004");
    // the columns keep four decimals.
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? Fixed(PriceFromDouble(d)) : Money();
}

Money Money::operator+(const Money &other) const
{
    Money m = *this;
    m += other;
    return m;
}

Money Money::operator-() const
{
    Money m;
    m.m_e8 = -m_e8;
    return m;
}

Money &Money::operator+=(const Money &other)
{
    m_e8 += other.m_e8;
    return *this;
}

Money Money::operator*(qint64 factor) const
{
    Money m;
    m.m_e8 = m_e8 * factor;
    return m;
}

qint64 Money::Yuan() const
{
    return roundTo(m_e8, static_cast<__int128>(kFixedScale) * kFixedScale);
}

qint64 Money::Fen() const
{
    return roundTo(m_e8, static_cast<__int128>(kFixedScale) * kFixedScale / 100);
}

qint64 Money::E4() const
{
    return roundTo(m_e8, static_cast<__int128>(kFixedScale));
}

QString Money::YuanText() const
{
    return QString::number(Yuan());
}

QString Money::ExactText() const
{
    const __int128 unit = static_cast<__int128>(kFixedScale) * kFixedScale;
    const bool negative = m_e8 < 0;
    const __int128 a = negative ? -m_e8 : m_e8;
    QString frac = QStringLiteral("%1").arg(static_cast<qint64>(a % unit), 8, 10, QLatin1Char('0'));
    while (!frac.isEmpty() && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString s = (negative ? QStringLiteral("-") : QString())
                + QString::number(static_cast<qint64>(a / unit));
    if (!frac.isEmpty())
        s += QLatin1Char('.') + frac;
    return s;
}

} // namespace hs
