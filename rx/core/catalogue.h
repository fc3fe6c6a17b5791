#pragma once

#include "data/text/engine_text.h"

#include "engine/taliease.h"

#include <QList>
#include <QString>

namespace hs::rx {

// Catalogue classes of the clinic's list.
inline const QString kHerbClass = QStringLiteral("1");
inline const QString kPatentClass = QStringLiteral("2");
inline const QString kTreatmentClass = QStringLiteral("3");

// The first catalogue entry with this id and class, or null. Disabled items
// (flag "0") are found too: stored prescriptions still name and price them.
const TAliease *FindItem(const TAlieaseList &list, const QString &id, const QString &classId);

// The entry's price in 1/10000 yuan; 0 when the catalogue has no such item.
qint64 ItemPrice(const TAlieaseList &list, const QString &id, const QString &classId);

// Offered for new prescriptions (search lists): not disabled.
bool IsOffered(const TAliease &a);

// Search of the herbal editor: up to 6 herbs of the catalogue, then up to 6
// formulas of the alias list (type "6"). A key that is blank gives nothing.
struct HerbSearch
{
    QList<const TAliease *> herbs;
    QList<const TAliease *> formulas;
};
HerbSearch SearchHerb(const TAlieaseList &catalogue, const TAlieaseList &aliases, QString key);

// Treatments (class "3") whose pinyin or name contains the key, up to 11.
QList<const TAliease *> SearchTreatments(const TAlieaseList &catalogue, QString key);

// Patent medicines (class "2") whose pinyin or name contains the text.
QList<const TAliease *> SearchPatents(const TAlieaseList &catalogue, const QString &text);

// Key of the searches: trimmed, upper case, at most 255 characters.
QString SearchKey(const QString &text);

} // namespace hs::rx
