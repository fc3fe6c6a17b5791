#include "admin/core/herb_catalogue.h"

#include "admin/core/admin_log.h"
#include "admin/core/admin_sql.h"
#include "admin/core/catalogue_initials.h"
#include "data/db/dmserver.h"
#include "data/db/like_pattern.h"
#include "data/db/sql_dialect.h"
#include "data/text/clinic_utils.h"
#include "data/text/money.h"

#include <QSqlQuery>
#include <QStringList>

namespace hs {

namespace {

const QString kSelectAll = QStringLiteral(
    "SELECT aid, Id, name, price, stock, bigUnit, dosage, spec, supplier, flag "
    "FROM tcm.herb_shop WHERE shopId = :shopId ");
const QString kSelect = kSelectAll + QStringLiteral("AND classid = 1 ");

bool fill(TDMServer &db, const SqlStatement &stmt, QList<HerbRow> *rows)
{
    QSqlQuery *q = db.GetDB(stmt, true);
    if (!q)
        return false;
    rows->clear();
    while (q->next()) {
        HerbRow r;
        r.aid = q->value(0).toString();
        r.Id = q->value(1).toString();
        r.cells[HerbColName] = q->value(2).toString();
        // Every decimal the catalogue keeps (four), so a saved row loses none.
        r.cells[HerbColPrice] = FormatFixed(Money::Stored(q->value(3)).E4());
        r.cells[HerbColStock] = QString::number(q->value(4).toDouble(), 'f', 1);
        r.cells[HerbColUnit] = q->value(5).toString();
        r.cells[HerbColDosage] = q->value(6).toString();
        r.cells[HerbColSpec] = q->value(7).toString();
        r.supplier = q->value(8).toString();
        r.cells[HerbColFlag] = HerbFlagText(q->value(9).toInt());
        r.cells[HerbColNo] = QString::number(rows->size() + 1);
        r.loaded = r.cells;
        rows->append(r);
    }
    q->finish();
    return true;
}

bool number(const QString &text, double *value)
{
    bool ok = false;
    *value = text.trimmed().toDouble(&ok);
    return ok;
}

// The checks of one changed row: its message, or empty.
QString ChkHerbRow(const HerbRow &r)
{
    const std::optional<qint64> price = ParseFixed(r.cells[HerbColPrice]);
    if (!price)
        return QStringLiteral("药品价格只能填写数字");
    if (*price > 1000 * kFixedScale)
        return QStringLiteral("药品价格太大");
    if (*price < 0)
        return QStringLiteral("药品价格不能小于0");
    if (r.changed(HerbColName)) {
        if (r.cells[HerbColName].trimmed().isEmpty())
            return QStringLiteral("名称没有填写");
        if (ChkChr(r.cells[HerbColName]))
            return QStringLiteral("名称中有符号");
    }
    double stock = 0;
    if (r.stockEditable() && r.changed(HerbColStock)
        && (!number(r.cells[HerbColStock], &stock) || stock < 0))
        return QStringLiteral("库存只能填写数字");
    if (r.changed(HerbColFlag) && HerbFlagValue(r.cells[HerbColFlag].trimmed()) < 0)
        return QStringLiteral("使用状态只能填写已启用或未启用");
    return {};
}

SqlStatement UpdateOf(const HerbRow &r, const QString &shopId)
{
    QStringList sets;
    SqlStatement stmt;
    auto set = [&](const QString &column, const QVariant &value) {
        sets.append(QStringLiteral("%1 = :%1").arg(column));
        stmt.bind(QLatin1Char(':') + column, value);
    };
    if (r.changed(HerbColName)) {
        const QString name = r.cells[HerbColName].trimmed();
        set(QStringLiteral("name"), name);
        set(QStringLiteral("pinyin"), CatalogueInitials(name));
        set(QStringLiteral("strLen"), CatalogueStrLen(name));
    }
    if (r.changed(HerbColPrice))
        set(QStringLiteral("price"), FormatFixed(*ParseFixed(r.cells[HerbColPrice])));
    if (r.stockEditable() && r.changed(HerbColStock))
        set(QStringLiteral("stock"), r.cells[HerbColStock].trimmed().toDouble());
    if (r.changed(HerbColUnit))
        set(QStringLiteral("bigUnit"), r.cells[HerbColUnit]);
    if (r.changed(HerbColDosage))
        set(QStringLiteral("dosage"), r.cells[HerbColDosage]);
    if (r.changed(HerbColSpec))
        set(QStringLiteral("spec"), r.cells[HerbColSpec]);
    if (r.changed(HerbColFlag))
        set(QStringLiteral("flag"), HerbFlagValue(r.cells[HerbColFlag].trimmed()));
    if (sets.isEmpty())
        return {};
    // Column names are this function's own; every value is bound.
    stmt.text = QStringLiteral("UPDATE tcm.herb_shop SET %1 WHERE shopId = :shopId AND Id = :id")
                    .arg(sets.join(QStringLiteral(", ")));
    stmt.bind(QStringLiteral(":shopId"), idValue(shopId)).bind(QStringLiteral(":id"), idValue(r.Id));
    return stmt;
}

} // namespace

QString HerbFlagText(int flag)
{
    return flag == 1 ? QStringLiteral("已启用") : QStringLiteral("未启用");
}

int HerbFlagValue(const QString &text)
{
    if (text == QStringLiteral("已启用"))
        return 1;
    if (text == QStringLiteral("未启用"))
        return 0;
    return -1;
}

bool HerbRow::changed() const
{
    for (int c = HerbColName; c < HerbColCount; ++c) {
        if (changed(c))
            return true;
    }
    return false;
}

bool HerbRow::stockEditable() const
{
    double stock = 0;
    return number(loaded[HerbColStock], &stock) && stock == 0;
}

bool GetHerb(TDMServer &db, const QString &shopId, QList<HerbRow> *rows)
{
    SqlStatement stmt(kSelect + QStringLiteral("AND flag = 1 ORDER BY Id"));
    stmt.bind(QStringLiteral(":shopId"), idValue(shopId));
    return fill(db, stmt, rows);
}

bool SearchHerb(TDMServer &db, const QString &shopId, const QString &text, QList<HerbRow> *rows)
{
    // Every item of the catalogue is found by its name, so the price of a
    // patent medicine or a consumable entered by "添加新物品" can be corrected.
    SqlStatement stmt(kSelectAll + QStringLiteral("AND flag >= 0 AND name LIKE :name ESCAPE '\\' "
                                                   "ORDER BY Id"));
    stmt.bind(QStringLiteral(":shopId"), idValue(shopId))
        .bind(QStringLiteral(":name"), LikeContaining(text.trimmed()));
    return fill(db, stmt, rows);
}

AdminOutcome SaveHerbs(TDMServer &db, const QString &shopId, QList<HerbRow> *rows)
{
    QList<SqlStatement> updates;
    QList<int> saved;
    for (int i = 0; i < rows->size(); ++i) {
        const HerbRow &r = rows->at(i);
        if (r.Id.isEmpty() || !r.changed())
            continue;
        if (const QString why = ChkHerbRow(r); !why.isEmpty())
            return AdminOutcome::refused(why);
        const SqlStatement update = UpdateOf(r, shopId);
        if (update.isEmpty())
            continue;
        updates.append(update);
        saved.append(i);
    }
    if (updates.isEmpty())
        return AdminOutcome::done();
    if (!db.ExecLstSql(updates, true)) {
        qCWarning(lcAdmin) << "the herb prices of clinic" << shopId << "were not saved";
        return AdminOutcome::refused(QStringLiteral("保存失败"));
    }
    for (int i : saved) {
        HerbRow &r = (*rows)[i];
        if (!r.stockEditable())
            r.cells[HerbColStock] = r.loaded[HerbColStock];
        r.cells[HerbColName] = r.cells[HerbColName].trimmed();
        r.loaded = r.cells;
    }
    return AdminOutcome::done(QStringLiteral("保存成功"));
}

AdminOutcome DisableHerb(TDMServer &db, const QString &shopId, const QString &id)
{
    SqlStatement stmt(QStringLiteral(
        "UPDATE tcm.herb_shop SET flag = -1 WHERE shopId = :shopId AND Id = :id RETURNING Id"));
    stmt.bind(QStringLiteral(":shopId"), idValue(shopId)).bind(QStringLiteral(":id"), idValue(id));
    if (ExecCounted(db, stmt) != 1)
        return AdminOutcome::refused(QStringLiteral("删除失败"));
    return AdminOutcome::done();
}

} // namespace hs
