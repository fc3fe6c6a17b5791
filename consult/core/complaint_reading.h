#pragma once

#include "consult/core/sel_sym.h"
#include "engine/taliease.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace hs {
class TextRecogniser;
}

namespace hs::consult {

// A complaint written as text, read into chips: the items recognised (each a
// chip ready for SelSymModel::AddSelSym, with the words it was found under)
// and the stretches that hold no known name.
struct ComplaintReading
{
    struct Item
    {
        SelSym chip;
        QString found; // the words of the text it stands for
    };
    QList<Item> items;    // in text order, each item once
    QStringList unplaced; // in text order
    // What the text denies ("不发热"): in text order, each item once, never
    // one of `items`; `found` holds the words of the name denied.
    QList<Item> denied;
};

// Reads complaints over one alias list; the recogniser is rebuilt when the
// list has grown (a reload appends).
class ComplaintReader
{
public:
    ComplaintReader();
    ~ComplaintReader();

    ComplaintReading Read(const TAlieaseList &aliases, const QString &text);

private:
    SelSym ChipOf(const TAliease &a) const;

    std::unique_ptr<TextRecogniser> m_recogniser;
    const TAlieaseList *m_list = nullptr;
    size_t m_size = 0;
    QHash<QString, const TAliease *> m_standard; // "type|id" -> the standard entry
};

} // namespace hs::consult
