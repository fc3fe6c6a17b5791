#pragma once

#include "admin/core/admin_outcome.h"

#include <QList>
#include <QString>

#include <array>

namespace hs {

class TDMServer;

// Columns of the herb price grid.
enum HerbCol {
    HerbColNo,
    HerbColName,
    HerbColPrice,
    HerbColStock,
    HerbColUnit, // the sale unit, `bigUnit`
    HerbColDosage,
    HerbColSpec,
    HerbColFlag,
    HerbColCount
};

// `flag` as the grid shows it; -1 (deleted) is never listed.
QString HerbFlagText(int flag); // 0 "未启用", 1 "已启用"
int HerbFlagValue(const QString &text); // -1 when the text is neither

// One catalogue item as the grid holds it: the cells as shown and edited,
// and the cells as loaded, to tell an edited cell from an unchanged one.
struct HerbRow
{
    QString aid;
    QString Id;
    QString supplier;
    std::array<QString, HerbColCount> cells;
    std::array<QString, HerbColCount> loaded;

    bool changed(int col) const { return cells[size_t(col)] != loaded[size_t(col)]; }
    bool changed() const; // the change marker: any cell differs from its loaded value
    // Stock is entered once: its cell is editable only while the loaded stock is 0.
    bool stockEditable() const;
};

// The clinic's enabled herbal pieces, by id.
bool GetHerb(TDMServer &db, const QString &shopId, QList<HerbRow> *rows);
// Items of every class (herbal pieces, patent medicines, consumables) whose
// name contains the text, disabled ones too.
bool SearchHerb(TDMServer &db, const QString &shopId, const QString &text, QList<HerbRow> *rows);

// Writes the changed cells of the changed rows in one transaction: never the
// dosage unit, stock only where it was entered, the state as chosen. The
// first failing row's message ends it with nothing written. On success the
// rows' loaded values take the saved ones. "保存成功", "保存失败", or no
// message when nothing changed.
AdminOutcome SaveHerbs(TDMServer &db, const QString &shopId, QList<HerbRow> *rows);

// "删除": the item is disabled (`flag` -1), never removed, so prescriptions
// that name its id keep their item and the id is never handed out again.
AdminOutcome DisableHerb(TDMServer &db, const QString &shopId, const QString &id);

} // namespace hs
