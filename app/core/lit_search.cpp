#include "app/core/lit_search.h"

namespace hs {

static bool isLitKind(const QString &types)
{
    return types.startsWith(QLatin1Char('2')) || types.startsWith(QLatin1Char('5'))
        || types.startsWith(QLatin1Char('6'));
}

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
        const QString types = QString::fromStdString(e.types);
        if (!isLitKind(types) || e.name.empty() || e.extag != "1")
            continue;
        const QString name = QString::fromStdString(e.name);
        if (name.contains(QStringLiteral("汤证")) || name.contains(QStringLiteral("丸证")))
            continue;
        index.append({name, QString::fromStdString(e.pinyin),
                      LitAddress(siteBase, types, QString::fromStdString(e.id))});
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
