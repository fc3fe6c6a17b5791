#include "records/core/money.h"

namespace hs {

qint64 CentsOf(const QVariant &stored)
{
    if (stored.isNull())
        return 0;
    QString text = stored.toString().trimmed();
    if (text.isEmpty())
        return 0;
    // SQLite may hand a whole sum back as a real ("120.0") or with an exponent.
    if (text.contains(QLatin1Char('e')) || text.contains(QLatin1Char('E')))
        text = QString::number(text.toDouble(), 'f', 4);
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative || text.startsWith(QLatin1Char('+')))
        text.remove(0, 1);
    const QString whole = text.section(QLatin1Char('.'), 0, 0);
    QString frac = text.section(QLatin1Char('.'), 1, 1);
    bool ok = true;
    const qint64 yuan = whole.isEmpty() ? 0 : whole.toLongLong(&ok);
    if (!ok)
        return 0;
    frac = (frac + QStringLiteral("000")).left(3);
    const int thousandths = frac.toInt(&ok);
    if (!ok)
        return 0;
    // Hundredths, the third decimal rounded half away from zero.
    const qint64 cents = yuan * 100 + (thousandths + 5) / 10;
    return negative ? -cents : cents;
}

QString WholeYuanText(qint64 cents)
{
    const qint64 magnitude = cents < 0 ? -cents : cents;
    const qint64 yuan = (magnitude + 50) / 100;
    return QString::number(cents < 0 && yuan != 0 ? -yuan : yuan);
}

} // namespace hs
