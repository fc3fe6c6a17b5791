#include "admin/core/catalogue_initials.h"

#include "data/text/name_initials.h"
#include "data/text/pinyin.h"

namespace hs {

namespace {

NameInitials &words()
{
    static NameInitials known;
    return known;
}

} // namespace

void LearnCatalogueWords(const TAlieaseList &list)
{
    for (const TAliease &a : list) {
        if (!a.name.empty() && !a.pinyin.empty())
            words().addWord(QString::fromStdString(a.name), QString::fromStdString(a.pinyin));
    }
}

QString CatalogueInitials(const QString &name)
{
    return words().initials(name.trimmed());
}

int CatalogueStrLen(const QString &name)
{
    const QString trimmed = name.trimmed();
    const qsizetype bracket = trimmed.indexOf(u'(');
    return int(bracket < 0 ? trimmed.size() : bracket);
}

} // namespace hs
