#pragma once

#include <QString>
#include <QStringList>

namespace hs {

// One line of the literature drop-down: the name shown and the page it opens.
struct LitLine
{
    QString name;
    QString url;
};

inline constexpr int kLitMaxLines = 51;

// The page of a syndrome ("2"), herb ("5") or formula ("6") on the knowledge
// site; empty for any other kind.
QString LitAddress(const QString &siteBase, const QString &types, const QString &id);

// Whether an alias entry is listed for the (trimmed, upper-case) search text.
bool LitMatches(const QString &text, const QString &types, const QString &pinyin,
                const QString &name, const QString &extag);

// Walks the alias list in order and collects at most 51 lines. Entry is any
// type with the alias fields id, types, pinyin, name and extag; the list holds
// pointers to them, as the alias list does.
template<typename List>
QList<LitLine> GetLitLines(const List &aliases, const QString &boxText, const QString &siteBase)
{
    QList<LitLine> lines;
    const QString text = boxText.trimmed().toUpper();
    for (const auto *e : aliases) {
        if (!e || !LitMatches(text, e->types, e->pinyin, e->name, e->extag))
            continue;
        lines.append({e->name, LitAddress(siteBase, e->types, e->id)});
        if (lines.size() >= kLitMaxLines)
            break;
    }
    return lines;
}

} // namespace hs
