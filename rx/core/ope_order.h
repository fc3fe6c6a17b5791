#pragma once

#include "engine/taliease.h"
#include "data/text/money.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace hs::rx {

// One treatment line of the acupuncture and physiotherapy order.
struct OpeLine
{
    QString id;
    QString name;
    QString count; // 次数, as typed
    QString price; // unit price text, catalogue precision
    bool shown = false;
    bool missing = false; // not in the catalogue any more: placeholder name
    bool unlisted = false; // from a set, but the clinic's catalogue has no such item: no price

    bool isFree() const { return name.trimmed().isEmpty(); }
    bool counted() const { return shown && !id.isEmpty() && !name.trimmed().isEmpty(); }
};

// A treatment of a set or a stored order: id and name.
struct OpeItem
{
    QString id;
    QString name;
};

// The acupuncture and physiotherapy order without its widgets: 24 lines, the
// method text, the total, the check before saving and the order record text.
//
// Order record text: "4" "|" id,count,price "|" ... "|" method (blanks removed;
// empty when no line counts). A count is a whole number from 1 to 30.
class OpeOrder
{
public:
    static constexpr int kLines = 24;
    static constexpr int kShownWhenEmpty = 12;
    // Name of a treatment id for a restored order (the point names of the
    // alias list); empty when unknown.
    using NameLookup = std::function<QString(const QString &id)>;

    explicit OpeOrder(const TAlieaseList &catalogue);

    const OpeLine &line(int i) const { return m_lines[static_cast<size_t>(i)]; }
    QString method;
    bool sameCount = false; // "针灸时各穴位数量相同"

    void Clear();
    // Opens the first line with an empty name (shown, emptied); -1 when none.
    int GetAcuMod();
    bool chk(const QString &id) const;

    // Adds treatments (a set's or the formula panel's points), each with count
    // "1" and the catalogue price; those already on a line are skipped. Returns
    // the names that found no free line.
    QStringList AddItems(const QList<OpeItem> &items);
    // One treatment from the search; false when it is on a line already or no
    // line is free.
    bool AddItem(const TAliease &entry);
    // Loads a stored order record text after Clear. Returns the ids that are
    // no longer known; their lines keep a placeholder name.
    QStringList SetOpe(const QString &record, const NameLookup &nameOf);

    void SetName(int i, const QString &name); // empty: the line is free again
    // A count typed into line i; with sameCount every counted line takes it.
    void SetCount(int i, const QString &count, bool typing);
    void ShowLine(int i);

    Money CalaFee() const;
    int ItemCount() const;
    QString ChkDosage() const;
    QString GetSQL1(const QString &number = QStringLiteral("4")) const;
    QList<OpeItem> Items() const;

    // A count that may be priced and saved: a whole number from 1 to 30.
    static bool IsValidCount(const QString &count);

private:
    OpeLine &at(int i) { return m_lines[static_cast<size_t>(i)]; }
    int firstOpen() const;

    const TAlieaseList &m_catalogue;
    std::array<OpeLine, kLines> m_lines;
};

// Items of a set's id text: "id,name" joined by "|".
QList<OpeItem> ParseOpeItems(const QString &ids);
// The point list text of the formula panel as an order record text:
// "4|" id,1,price ... "|" usage.
QString PointsRecord(const QList<OpeItem> &points, const QString &usage,
                     const TAlieaseList &catalogue);

} // namespace hs::rx
