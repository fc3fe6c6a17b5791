#pragma once

#include "engine/taliease.h"

#include <QString>

namespace hs {

// The pinyin initials a new or renamed catalogue item is found by: the words
// the knowledge reads (人参 RS, learnt from the alias and catalogue lists) by
// their stored readings, so 人参片 is "RSP"; other characters by the code page.
QString CatalogueInitials(const QString &name);

// Learns the word readings from lists whose names carry their real initials
// (the alias list and the catalogue). Called when the settings open.
void LearnCatalogueWords(const TAlieaseList &list);

// The characters of a name before its first "(" (the whole name without one):
// lists are ordered by it, shortest first.
int CatalogueStrLen(const QString &name);

} // namespace hs
