#include "admin/core/goods_entry.h"

#include "admin/core/admin_log.h"
#include "admin/core/admin_sql.h"
#include "admin/core/catalogue_initials.h"
#include "data/db/dmserver.h"
#include "data/db/sql_dialect.h"
#include "data/text/clinic_utils.h"
#include "data/text/money.h"

#include <QSqlQuery>

namespace hs {

namespace {

bool isNumber(const QString &text, double *value)
{
    bool ok = false;
    *value = text.trimmed().toDouble(&ok);
    return ok;
}

// Desks that save at the same moment compute the same id; the loser tries again.
constexpr int kInsertAttempts = 3;

} // namespace

const QStringList &GoodsUseUnits()
{
    static const QStringList units{QStringLiteral("g"),  QStringLiteral("片"), QStringLiteral("粒"),
                                   QStringLiteral("袋"), QStringLiteral("瓶"), QStringLiteral("支")};
    return units;
}

const QStringList &GoodsSaleUnits()
{
    static const QStringList units{QStringLiteral("盒"), QStringLiteral("瓶"), QStringLiteral("支"),
                                   QStringLiteral("袋")};
    return units;
}

const QStringList &GoodsClasses()
{
    static const QStringList classes{QStringLiteral("中药"), QStringLiteral("成药"),
                                     QStringLiteral("耗材")};
    return classes;
}

int GoodsClassId(const QString &className)
{
    return int(GoodsClasses().indexOf(className)) + 1;
}

QString GoodsName(const QString &name)
{
    QString out = name;
    const qsizetype open = out.indexOf(u'（');
    if (open >= 0)
        out[open] = u'(';
    const qsizetype close = out.indexOf(u'）');
    if (close >= 0)
        out[close] = u')';
    return out;
}

QString ChkGoods(const GoodsInput &in)
{
    const QString name = in.name.trimmed();
    if (name.isEmpty())
        return QStringLiteral("名称没有填写");
    if (name.startsWith(u'(') || name.startsWith(u')') || name.startsWith(u'（')
        || name.startsWith(u'）'))
        return QStringLiteral("括号不能为名称的第一个字符");
    if (ChkChr(name))
        return QStringLiteral("名称中有符号");
    if (in.price.trimmed().isEmpty())
        return QStringLiteral("价格没有填写");
    const std::optional<qint64> price = ParseFixed(in.price);
    if (!price)
        return QStringLiteral("价格只能填写数字");
    if (*price < 0)
        return QStringLiteral("价格不能小于0");
    double value = 0;
    if (ChkChr(in.spec))
        return QStringLiteral("规格中有符号");
    if (in.stock.trimmed().isEmpty())
        return QStringLiteral("库存没有填写");
    if (!isNumber(in.stock, &value))
        return QStringLiteral("库存只能填写数字");
    if (value < 0)
        return QStringLiteral("库存不能小于0");
    return {};
}

AdminOutcome SaveGoods(TDMServer &db, const QString &shopId, const GoodsInput &input, int *newId)
{
    GoodsInput in = input;
    in.name = GoodsName(in.name);
    if (const QString why = ChkGoods(in); !why.isEmpty())
        return AdminOutcome::refused(why);
    const QString failed = QStringLiteral("保存失败");
    const QString name = in.name.trimmed();
    // Never NULL: an item without a specification matches another without one.
    const QString spec = in.spec.trimmed().isEmpty() ? QString(QLatin1String("")) : in.spec.trimmed();

    SqlStatement find(QStringLiteral("SELECT Id FROM tcm.herb_shop WHERE shopId = :shopId "
                                     "AND name = :name AND COALESCE(spec, '') = :spec AND flag >= 0"));
    find.bind(QStringLiteral(":shopId"), idValue(shopId))
        .bind(QStringLiteral(":name"), name)
        .bind(QStringLiteral(":spec"), spec);
    bool queryFailed = false;
    if (RowExists(db, find, &queryFailed))
        return AdminOutcome::refused(QStringLiteral("物品已存在"));
    if (queryFailed)
        return AdminOutcome::refused(failed);

    // The id is taken inside the insert itself; values in the select list
    // carry their type, as the server cannot infer it there.
    SqlStatement insert(QStringLiteral(
        "INSERT INTO tcm.herb_shop (shopId, Id, name, pinyin, price, Unit, spec, stock, classid, "
        "bigUnit, flag, strLen) "
        "SELECT CAST(:shopId AS INTEGER), COALESCE(MAX(Id), 0) + 1, :name, :pinyin, "
        "CAST(:price AS NUMERIC), :unit, :spec, CAST(:stock AS NUMERIC), "
        "CAST(:classid AS INTEGER), :bigUnit, 1, CAST(:strLen AS INTEGER) "
        "FROM tcm.herb_shop WHERE shopId = :shop2"));
    insert.bind(QStringLiteral(":shopId"), idValue(shopId))
        .bind(QStringLiteral(":name"), name)
        .bind(QStringLiteral(":pinyin"), CatalogueInitials(name))
        .bind(QStringLiteral(":price"), FormatFixed(*ParseFixed(in.price)))
        .bind(QStringLiteral(":unit"), in.useUnit)
        .bind(QStringLiteral(":spec"), spec)
        .bind(QStringLiteral(":stock"), in.stock.trimmed().toDouble())
        .bind(QStringLiteral(":classid"), GoodsClassId(in.className))
        .bind(QStringLiteral(":bigUnit"), in.saleUnit)
        .bind(QStringLiteral(":strLen"), CatalogueStrLen(name))
        .bind(QStringLiteral(":shop2"), idValue(shopId));
    // A failed insert is silent: a conflict on the id is simply tried again.
    for (int attempt = 0; attempt < kInsertAttempts; ++attempt) {
        if (!db.ExecSql(insert, true))
            continue;
        if (newId) {
            QSqlQuery *q = db.GetDB(find, true);
            *newId = q && q->next() ? q->value(0).toInt() : 0;
            if (q)
                q->finish();
        }
        return AdminOutcome::done(QStringLiteral("保存成功"));
    }
    qCWarning(lcAdmin) << "a new catalogue item of clinic" << shopId << "was not written";
    return AdminOutcome::refused(failed);
}

} // namespace hs
