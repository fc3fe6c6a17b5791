#include "data/db/template_catalogue.h"

namespace hs {

QList<SqlStatement> TemplateCatalogueCopy(const SqlStatement &newShop, const QString &schema)
{
    SqlStatement ope(QStringLiteral(
        "INSERT INTO %1ope_shop (shopId, OpeId, name, Pinyin, price, disPrice, disDt1, disDt2, "
        "times, class, useway, ids, strLen) "
        "SELECT %2, OpeId, name, Pinyin, price, disPrice, disDt1, disDt2, times, class, useway, "
        "ids, strLen FROM %1ope_shop WHERE shopId = :templateOpe ORDER BY OpeId")
                         .arg(schema, newShop.text));
    ope.params = newShop.params;
    ope.bind(QStringLiteral(":templateOpe"), kTemplateClinicId);
    SqlStatement goods(QStringLiteral(
        "INSERT INTO %1herb_shop (shopId, type, Id, name, pinyin, price, Unit, dosage, useway, "
        "spec, stock, classid, sbf, toxicity, taboo, bigUnit, supplier, flag, strLen, maxDosage, "
        "pregnancy) "
        "SELECT %2, type, Id, name, pinyin, price, Unit, dosage, useway, spec, 0, classid, sbf, "
        "toxicity, taboo, bigUnit, '', flag, strLen, maxDosage, pregnancy FROM %1herb_shop "
        "WHERE shopId = :templateGoods ORDER BY Id")
                           .arg(schema, newShop.text));
    goods.params = newShop.params;
    goods.bind(QStringLiteral(":templateGoods"), kTemplateClinicId);
    return { ope, goods };
}

} // namespace hs
