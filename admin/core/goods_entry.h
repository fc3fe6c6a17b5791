#pragma once

#include "admin/core/admin_outcome.h"

#include <QString>
#include <QStringList>

namespace hs {

class TDMServer;

// What the catalogue entry dialog saves.
struct GoodsInput
{
    QString name;
    QString price;
    QString spec;
    QString useUnit; // `Unit`
    QString saleUnit; // `bigUnit`
    QString className; // "中药", "成药", "耗材"
    QString stock;
};

const QStringList &GoodsUseUnits(); // "g", "片", "粒", "袋", "瓶", "支"
const QStringList &GoodsSaleUnits(); // "盒", "瓶", "支", "袋"
const QStringList &GoodsClasses(); // "中药", "成药", "耗材"
// Position in GoodsClasses() plus one; 0 for a class not in the list.
int GoodsClassId(const QString &className);

// The name as it is stored: the first full-width bracket pair becomes "(" and ")".
QString GoodsName(const QString &name);

// The checks in order on the name as GoodsName gives it: the first failure's
// message, or empty.
QString ChkGoods(const GoodsInput &in);

// Checks, refuses an item of the same name and specification that is listed
// already ("物品已存在"), then inserts it under the clinic's highest id over
// all its rows, deleted ones too, plus one (1 for the first); the unique
// (shopId, Id) makes a desk saving at the same moment take the next id.
// *newId receives the id.
AdminOutcome SaveGoods(TDMServer &db, const QString &shopId, const GoodsInput &in,
                       int *newId = nullptr);

} // namespace hs
