#include "rx/core/herb_list.h"

namespace hs::rx {

QList<HerbItem> ParseHerbList(const QString &text)
{
    QList<HerbItem> items;
    if (text.isEmpty())
        return items;
    const QStringList parts = text.split(QLatin1Char('|'));
    for (const QString &part : parts) {
        const QStringList f = part.split(QLatin1Char(','));
        if (f.size() != 4)
            continue;
        items.append({f[0], f[1], f[2], f[3]});
    }
    return items;
}

QString JoinHerbList(const QList<HerbItem> &items)
{
    QStringList parts;
    for (const HerbItem &h : items)
        parts.append(QStringList{h.id, h.name, h.dosage, h.unit}.join(QLatin1Char(',')));
    return parts.join(QLatin1Char('|'));
}

QString HerbListNames(const QString &text)
{
    QStringList names;
    for (const HerbItem &h : ParseHerbList(text))
        names.append(h.name);
    return names.join(QLatin1Char(','));
}

QString SafeRecordText(const QString &typed)
{
    QString s = typed;
    s.replace(QLatin1Char('|'), QChar(0xFF5C));
    s.replace(QLatin1Char(','), QChar(0xFF0C));
    s.replace(QLatin1Char('&'), QChar(0xFF06));
    return s;
}

bool HasRecordSeparator(const QString &text)
{
    return text.contains(QLatin1Char('|')) || text.contains(QLatin1Char(','))
           || text.contains(QLatin1Char('&'));
}

namespace {

QString cutAt(const QString &name, QChar first, QChar second)
{
    qsizetype at = name.indexOf(first);
    if (at < 0)
        at = name.indexOf(second);
    return at < 0 ? name : name.left(at);
}

} // namespace

QString ShortRefName(const QString &name)
{
    return cutAt(name, QChar(0xFF08), QLatin1Char('('));
}

QString ShortTabName(const QString &name)
{
    return cutAt(name, QLatin1Char('('), QChar(0xFF08));
}

} // namespace hs::rx
