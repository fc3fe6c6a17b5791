#include "rx/core/catalogue.h"

#include "data/text/money.h"

namespace hs::rx {

const TAliease *FindItem(const TAlieaseList &list, const QString &id, const QString &classId)
{
    const std::string i = id.toStdString();
    const std::string c = classId.toStdString();
    for (const TAliease &a : list) {
        if (a.id == i && a.classId == c)
            return &a;
    }
    return nullptr;
}

qint64 ItemPrice(const TAlieaseList &list, const QString &id, const QString &classId)
{
    const TAliease *a = FindItem(list, id, classId);
    return a ? PriceFromDouble(a->price) : 0;
}

bool IsOffered(const TAliease &a)
{
    return a.flag != "0";
}

QString SearchKey(const QString &text)
{
    return text.trimmed().toUpper().left(255);
}

HerbSearch SearchHerb(const TAlieaseList &catalogue, const TAlieaseList &aliases, QString key)
{
    HerbSearch r;
    key = SearchKey(key);
    if (key.isEmpty())
        return r;
    const std::string k = key.toStdString();
    auto begins = [&](const std::string &s) { return s.rfind(k, 0) == 0; };
    auto laterAt = [&](const std::string &s) { return s.find(k, 1) != std::string::npos; };

    for (const TAliease &a : catalogue) {
        if (r.herbs.size() >= 6)
            break;
        if (a.classId == "1" && IsOffered(a) && (begins(a.pinyin) || begins(a.name)))
            r.herbs.append(&a);
    }
    if (r.herbs.size() < 5) {
        for (const TAliease &a : catalogue) {
            if (r.herbs.size() >= 6)
                break;
            if (a.classId != "1" || !IsOffered(a) || r.herbs.contains(&a))
                continue;
            if (laterAt(a.pinyin) || laterAt(a.name))
                r.herbs.append(&a);
        }
    }

    auto listed = [&](const TAliease &a) {
        for (const TAliease *f : r.formulas) {
            if (f->name == a.name)
                return true;
        }
        return false;
    };
    for (const TAliease &a : aliases) {
        if (r.formulas.size() >= 6)
            break;
        if (a.types == "6" && (begins(a.pinyin) || begins(a.name)))
            r.formulas.append(&a);
    }
    if (r.formulas.size() < 5) {
        for (const TAliease &a : aliases) {
            if (r.formulas.size() >= 6)
                break;
            if (a.types != "6" || listed(a))
                continue;
            if (a.pinyin.find(k) != std::string::npos || a.name.find(k) != std::string::npos)
                r.formulas.append(&a);
        }
    }
    return r;
}

QList<const TAliease *> SearchTreatments(const TAlieaseList &catalogue, QString key)
{
    QList<const TAliease *> r;
    key = SearchKey(key);
    if (key.isEmpty())
        return r;
    const std::string k = key.toStdString();
    for (const TAliease &a : catalogue) {
        if (r.size() >= 11)
            break;
        if (a.classId == "3" && IsOffered(a)
            && (a.pinyin.find(k) != std::string::npos || a.name.find(k) != std::string::npos))
            r.append(&a);
    }
    return r;
}

QList<const TAliease *> SearchPatents(const TAlieaseList &catalogue, const QString &text)
{
    QList<const TAliease *> r;
    const std::string k = text.toUpper().toStdString();
    if (k.empty())
        return r;
    for (const TAliease &a : catalogue) {
        if (a.classId == "2" && IsOffered(a)
            && (a.pinyin.find(k) != std::string::npos || a.name.find(k) != std::string::npos))
            r.append(&a);
    }
    return r;
}

} // namespace hs::rx
