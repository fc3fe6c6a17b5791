/*
 * Parses dotted version text into numbers once, in one helper, so the comparison and both validity
 * checks agree on what is well formed.
 */
#include "updater/version_order.h"

#include <QList>

namespace hs {

namespace {

std::optional<QList<qulonglong>> components(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QList<qulonglong> parts;
    for (const QString &part : t.split(QLatin1Char('.'))) {
        // A leading, trailing or doubled dot yields an empty part; the nine-digit cap keeps
        // toULongLong from overflowing.
        if (part.isEmpty() || part.size() > 9)
            return std::nullopt;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        parts.append(part.toULongLong());
    }
    return parts;
}

} // namespace

std::optional<int> compareVersions(const QString &a, const QString &b)
{
    const auto pa = components(a);
    const auto pb = components(b);
    if (!pa || !pb)
        return std::nullopt;
    const qsizetype n = std::max(pa->size(), pb->size());
    // The first difference decides: "2.9.5" against "2.10" ties on 2, then 9 < 10 returns -1 and
    // the 5 is not read.
    for (qsizetype i = 0; i < n; ++i) {
        const qulonglong x = i < pa->size() ? pa->at(i) : 0;
        const qulonglong y = i < pb->size() ? pb->at(i) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool isVersionText(const QString &text)
{
    return components(text).has_value();
}

bool isReleaseVersion(const QString &text)
{
    const auto parts = components(text);
    if (!parts || parts->size() > kMaxReleaseParts)
        return false;
    for (const qulonglong part : *parts) {
        // Parsing alone admits parts up to 999999999; here 9999 passes and 10000 fails.
        if (part > kMaxReleasePart)
            return false;
    }
    return true;
}

} // namespace hs
