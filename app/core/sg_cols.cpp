#include "app/core/sg_cols.h"

#include <QStringList>

namespace hs {

QList<int> ParseSgCol(const QString &text, int columnCount)
{
    QList<int> widths;
    if (text.isEmpty())
        return widths;
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString &part : parts) {
        if (widths.size() >= columnCount)
            break;
        bool ok = false;
        int w = part.trimmed().toInt(&ok);
        if (!ok)
            w = 0;
        if (w == -1 || w > 300)
            w = 100;
        // Other negative widths would hide a column for good.
        if (w < 0)
            w = 0;
        widths.append(w);
    }
    return widths;
}

QString JoinSgCol(const QList<int> &widths)
{
    QStringList parts;
    parts.reserve(widths.size());
    for (int w : widths)
        parts.append(QString::number(w));
    return parts.join(QLatin1Char(','));
}

} // namespace hs
