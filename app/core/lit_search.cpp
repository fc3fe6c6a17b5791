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

QList<LitEntry> BuildLitIndex(const TAlieaseList &aliases, const QString &siteBase)
{
    QList<LitEntry> index;
    for (const TAliease &e : aliases) {
        if (e.name.empty() || e.extag != "1")
            continue;
        // Only kinds with a page of their own have an address.
        const QString url = LitAddress(siteBase, QString::fromStdString(e.types),
                                       QString::fromStdString(e.id));
        if (url.isEmpty())
            continue;
        const QString name = QString::fromStdString(e.name);
        if (name.contains(QStringLiteral("汤证")) || name.contains(QStringLiteral("丸证")))
            continue;
        index.append({name, QString::fromStdString(e.pinyin), url});
    }
    return index;
}

QList<LitLine> GetLitLines(const QList<LitEntry> &index, const QString &boxText)
{
    QList<LitLine> lines;
    const QString text = boxText.trimmed().toUpper();
    // An empty text occurs nowhere.
    if (text.isEmpty())
        return lines;
    for (const LitEntry &e : index) {
        if (!e.pinyin.contains(text) && !e.name.contains(text))
            continue;
        lines.append({e.name, e.url});
        if (lines.size() >= kLitMaxLines)
            break;
    }
    return lines;
}

} // namespace hs
