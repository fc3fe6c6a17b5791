#include "app/core/lit_search.h"

namespace hs {

QString LitAddress(const QString &siteBase, const QString &types, const QString &id)
{
    QString folder;
    if (types.startsWith(QLatin1Char('2')))
        folder = QStringLiteral("syn/");
    else if (types.startsWith(QLatin1Char('5')))
        folder = QStringLiteral("herb/");
    else if (types.startsWith(QLatin1Char('6')))
        folder = QStringLiteral("pre/");
    else
        return {};
    return siteBase + folder + id + QStringLiteral(".html");
}

bool LitMatches(const QString &text, const QString &types, const QString &pinyin,
                const QString &name, const QString &extag)
{
    if (!types.startsWith(QLatin1Char('2')) && !types.startsWith(QLatin1Char('5'))
        && !types.startsWith(QLatin1Char('6')))
        return false;
    if (!pinyin.contains(text) && !name.contains(text))
        return false;
    if (name.isEmpty() || extag != QLatin1String("1"))
        return false;
    return !name.contains(QStringLiteral("汤证")) && !name.contains(QStringLiteral("丸证"));
}

} // namespace hs
