#pragma once

#include "engine/taliease.h"

#include <QList>
#include <QString>

namespace hs {

// An alias entry that the literature search may list: its name, its pinyin
// and the page it opens on the knowledge site.
struct LitEntry
{
    QString name;
    QString pinyin;
    QString url;
};

// One line of the literature drop-down.
struct LitLine
{
    QString name;
    QString url;
};

inline constexpr int kLitMaxLines = 51;

// The page of a syndrome ("2"), herb ("5") or formula ("6") on the knowledge
// site; empty for any other kind.
QString LitAddress(const QString &siteBase, const QString &types, const QString &id);

// The entries of the alias list that have a page (syndromes, herbs and
// formulas with a name, exTag "1", and no "汤证"/"丸证" in the name), in list
// order. Built once per load so that typing only compares texts.
QList<LitEntry> BuildLitIndex(const TAlieaseList &aliases, const QString &siteBase);

// The lines for the box text (trimmed, upper case, found in the pinyin or the
// name); at most 51.
QList<LitLine> GetLitLines(const QList<LitEntry> &index, const QString &boxText);

} // namespace hs
