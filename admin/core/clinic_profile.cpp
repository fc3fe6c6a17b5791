#include "admin/core/clinic_profile.h"

#include "admin/core/admin_log.h"
#include "data/db/dmserver.h"
#include "data/db/sql_dialect.h"

#include <QSqlError>
#include <QSqlQuery>

namespace hs {

namespace {

// A stored value this short is a placeholder, not a picture.
constexpr qsizetype kMinPictureBytes = 101;

} // namespace

bool GetClinicProfile(TDMServer &db, const QString &shopId, ClinicProfile *out)
{
    SqlStatement stmt(QStringLiteral(
        "SELECT id, name, tel, contactName, address FROM tcm.shop WHERE id = :id"));
    stmt.bind(QStringLiteral(":id"), idValue(shopId));
    QSqlQuery *q = db.GetDB(stmt, true);
    if (!q)
        return false;
    const bool found = q->next();
    if (found) {
        out->name = q->value(1).toString();
        out->tel = q->value(2).toString();
        out->contact = q->value(3).toString();
        out->address = q->value(4).toString();
    }
    q->finish();
    return found;
}

LicenceRead GetLicencePicture(TDMServer &db, const QString &shopId, QByteArray *bytes)
{
    QSqlQuery *q = db.qryImg();
    QString error;
    if (!RunStatement(*q,
            SqlStatement("SELECT img FROM img.img_bs WHERE shopid = :shopid")
                .bind(QStringLiteral("shopid"), idValue(shopId)),
            &error)) {
        qCWarning(lcAdmin) << "licence picture:" << error;
        return LicenceRead::Failed;
    }
    LicenceRead result = LicenceRead::None;
    if (q->next()) {
        const QByteArray img = q->value(0).toByteArray();
        if (img.size() >= kMinPictureBytes) {
            *bytes = img;
            result = LicenceRead::Picture;
        }
    }
    q->finish();
    return result;
}

} // namespace hs
