#include "data/db/like_pattern.h"

namespace hs {

namespace {

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

} // namespace

QString LikePrefix(const QString &text)
{
    return escaped(text) + QLatin1Char('%');
}

QString LikeContaining(const QString &text)
{
    return QLatin1Char('%') + escaped(text) + QLatin1Char('%');
}

} // namespace hs
