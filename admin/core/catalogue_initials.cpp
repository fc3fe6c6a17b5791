#include "admin/core/catalogue_initials.h"

#include "data/text/pinyin.h"

namespace hs {

QString CatalogueInitials(const QString &name)
{
    return GetHZPYStr(name.trimmed(), QString());
}

int CatalogueStrLen(const QString &name)
{
    const QString trimmed = name.trimmed();
    const qsizetype bracket = trimmed.indexOf(u'(');
    return int(bracket < 0 ? trimmed.size() : bracket);
}

} // namespace hs
