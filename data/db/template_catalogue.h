#pragma once

#include "data/db/sql_statement.h"

#include <QList>
#include <QString>

namespace hs {

// A new clinic starts with the template clinic's whole catalogue: its herbal
// pieces, patent medicines and consumables (herb_shop, every class) and its
// priced treatments (ope_shop: acupuncture and physiotherapy), with the
// template's item ids and prices, without stock and with no supplier.
// The demo clinic, the embedded sign-up and `hengsu-admin clinic add` copy it
// with these statements; the central server's sign-up function
// tcm.hs_sign_up does the same copy (the tests hold the two to each other).
inline constexpr int kTemplateClinicId = 1;

// The copy statements. `newShop` is an SQL expression for the new clinic's
// id with its own bound values (e.g. ":newShop" bound to the id, or a
// sub-select of the row just inserted); `schema` prefixes the tables
// ("tcm." on a data-module connection, "" on a connection to the clinic
// data alone).
QList<SqlStatement> TemplateCatalogueCopy(const SqlStatement &newShop,
                                          const QString &schema = QStringLiteral("tcm."));

} // namespace hs
