#include "data/schema/new_clinic.h"

#include "data/db/template_catalogue.h"
#include "data/db/place_db.h"
#include "data/text/password_hash.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

namespace hs {

namespace {

QString randomPassword()
{
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyz23456789";
    constexpr int size = sizeof(alphabet) - 1;
    QString password;
    for (int i = 0; i < 8; ++i)
        password.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(size)]));
    return password;
}

bool execNamed(const QSqlDatabase &db, const SqlStatement &stmt, QString *error)
{
    QSqlQuery q(db);
    bool ok = q.prepare(stmt.text);
    for (const auto &[name, value] : stmt.params)
        q.bindValue(name, value);
    ok = ok && q.exec();
    if (!ok)
        *error = sqlErrorText(q.lastError());
    return ok;
}

} // namespace

bool CreateClinic(PlaceDb &tcm, const NewClinic &clinic, DemoAccount *account, QString *error)
{
    account->shopName = clinic.name;
    account->name = clinic.contactName;
    account->userId = clinic.tel;
    account->password = randomPassword();
    const QString hash = HashPassword(account->password);
    if (hash.isEmpty()) {
        *error = QStringLiteral("the password could not be hashed");
        return false;
    }

    QSqlDatabase db = tcm.db();
    if (!db.transaction()) {
        *error = sqlErrorText(db.lastError());
        return false;
    }
    auto fail = [&]() {
        db.rollback();
        return false;
    };
    if (!tcm.exec(QStringLiteral("INSERT INTO shop (name, contactName, tel, address) "
                                 "VALUES (?, ?, ?, ?)"),
            { clinic.name, clinic.contactName, clinic.tel, clinic.address }, error))
        return fail();
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT MAX(id) FROM shop WHERE name = ? AND tel = ?"));
        q.addBindValue(clinic.name);
        q.addBindValue(clinic.tel);
        if (!q.exec() || !q.next()) {
            *error = sqlErrorText(q.lastError());
            return fail();
        }
        account->shopId = q.value(0).toInt();
    }
    if (!tcm.exec(QStringLiteral("INSERT INTO \"user\" (shopId, shopName, name, userid, pwd, "
                                 "address, type) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            { account->shopId, clinic.name, clinic.contactName, clinic.tel, hash, clinic.address,
                1 },
            error))
        return fail();
    const QList<SqlStatement> copy = TemplateCatalogueCopy(
        SqlStatement("CAST(:newShop AS INTEGER)").bind(QStringLiteral(":newShop"), account->shopId),
        QString());
    for (const SqlStatement &stmt : copy) {
        if (!execNamed(db, stmt, error))
            return fail();
    }
    if (!db.commit()) {
        *error = sqlErrorText(db.lastError());
        return fail();
    }
    return true;
}

} // namespace hs
