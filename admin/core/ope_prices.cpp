#include "admin/core/ope_prices.h"

#include "admin/core/admin_log.h"
#include "data/db/dmserver.h"
#include "data/db/sql_dialect.h"
#include "data/text/money.h"

#include <QSqlQuery>

namespace hs {

namespace {

// Treatment prices are whole yuan; one the catalogue holds with decimals
// shows them all.
QString priceText(const QVariant &stored)
{
    return FormatFixed(Money::Stored(stored).E4(), 0);
}

} // namespace

bool GetOpe(TDMServer &db, const QString &shopId, QList<OpeRow> *rows)
{
    SqlStatement stmt(QStringLiteral(
        "SELECT OpeId, name, price FROM tcm.ope_shop WHERE shopId = :shopId ORDER BY OpeId"));
    stmt.bind(QStringLiteral(":shopId"), idValue(shopId));
    QSqlQuery *q = db.GetDB(stmt, true);
    if (!q)
        return false;
    rows->clear();
    while (q->next()) {
        OpeRow r;
        r.OpeId = q->value(0).toString();
        r.name = q->value(1).toString();
        r.price = priceText(q->value(2));
        r.loadedPrice = r.price;
        rows->append(r);
    }
    q->finish();
    return true;
}

AdminOutcome SaveOpe(TDMServer &db, const QString &shopId, QList<OpeRow> *rows)
{
    for (const OpeRow &r : *rows) {
        const std::optional<qint64> fixed = ParseFixed(r.price);
        if (!fixed)
            return AdminOutcome::refused(QStringLiteral("价格只能填写数字"));
        // A number with decimals is a number: say what is wrong with it.
        if (*fixed % kFixedScale != 0)
            return AdminOutcome::refused(QStringLiteral("价格只能填写整数"));
        const qint64 price = *fixed / kFixedScale;
        if (price > 100)
            return AdminOutcome::refused(QStringLiteral("价格太大"));
        if (price < 0)
            return AdminOutcome::refused(QStringLiteral("价格不能小于0"));
    }
    const OpeRow *changed = nullptr;
    for (const OpeRow &r : *rows) {
        if (r.price.trimmed() != r.loadedPrice) {
            changed = &r;
            break;
        }
    }
    if (!changed)
        return AdminOutcome::done();
    const qint64 price = *ParseFixed(changed->price) / kFixedScale;
    SqlStatement update(QStringLiteral("UPDATE tcm.ope_shop SET price = :price WHERE shopId = :shopId"));
    update.bind(QStringLiteral(":price"), price).bind(QStringLiteral(":shopId"), idValue(shopId));
    if (!db.ExecLstSql({update}, true)) {
        qCWarning(lcAdmin) << "the treatment price of clinic" << shopId << "was not saved";
        return AdminOutcome::refused(QStringLiteral("保存失败"));
    }
    for (OpeRow &r : *rows) {
        r.price = QString::number(price);
        r.loadedPrice = r.price;
    }
    return AdminOutcome::done(QStringLiteral("保存成功"));
}

} // namespace hs
