#include "data/db/account_store.h"

#include "data/db/dmserver.h"
#include "data/db/sql_dialect.h"

#include <QSqlQuery>

namespace hs {

namespace {

bool central(const TDMServer &db)
{
    return db.settings().backend == InstallSettings::Backend::Postgres;
}

bool readAccounts(TDMServer &db, const SqlStatement &stmt, QList<StoredAccount> *accounts)
{
    accounts->clear();
    QSqlQuery *q = db.GetDB(stmt, true);
    if (!q)
        return false;
    while (q->next()) {
        accounts->append({ q->value(0).toString(), q->value(1).toString(), q->value(2).toString(),
            q->value(3).toString(), q->value(4).toString(), q->value(5).toString() });
    }
    q->finish();
    return true;
}

const QString kColumns = QStringLiteral("id, shopId, shopName, name, userid, pwd");

} // namespace

bool ReadAccountsByLogin(TDMServer &db, const QString &login, QList<StoredAccount> *accounts)
{
    SqlStatement stmt(central(db)
            ? QStringLiteral("SELECT %1 FROM tcm.hs_sign_in(:userid) ORDER BY id").arg(kColumns)
            : QStringLiteral("SELECT %1 FROM tcm.[user] WHERE userid = :userid ORDER BY id")
                  .arg(kColumns));
    stmt.bind(QStringLiteral(":userid"), login);
    return readAccounts(db, stmt, accounts);
}

bool ReadAccount(TDMServer &db, const QString &shopId, const QString &id, QList<StoredAccount> *found)
{
    SqlStatement stmt;
    if (central(db)) {
        // Login names are unique across clinics: the account's own name finds it.
        stmt = SqlStatement(QStringLiteral("SELECT %1 FROM tcm.hs_sign_in((SELECT userid FROM "
                                           "tcm.[user] WHERE id = :id AND shopId = :shopId)) "
                                           "WHERE id = :id2")
                                .arg(kColumns));
        stmt.bind(QStringLiteral(":id2"), idValue(id));
    } else {
        stmt = SqlStatement(
            QStringLiteral("SELECT %1 FROM tcm.[user] WHERE id = :id AND shopId = :shopId")
                .arg(kColumns));
    }
    stmt.bind(QStringLiteral(":id"), idValue(id)).bind(QStringLiteral(":shopId"), idValue(shopId));
    return readAccounts(db, stmt, found);
}

int ReplaceStoredPassword(TDMServer &db, const StoredAccount &account, const QString &newStored)
{
    if (newStored.isEmpty())
        return 0;
    SqlStatement stmt;
    if (central(db)) {
        stmt = SqlStatement(QStringLiteral(
            "SELECT 1 WHERE tcm.hs_change_password(:userid, :old, :new)"));
        stmt.bind(QStringLiteral(":userid"), account.userid);
    } else {
        stmt = SqlStatement(QStringLiteral("UPDATE tcm.[user] SET pwd = :new WHERE id = :id "
                                           "AND shopId = :shopId AND pwd = :old RETURNING id"));
        stmt.bind(QStringLiteral(":id"), idValue(account.id))
            .bind(QStringLiteral(":shopId"), idValue(account.shopId));
    }
    stmt.bind(QStringLiteral(":old"), account.pwd).bind(QStringLiteral(":new"), newStored);
    QSqlQuery *q = db.GetDBChange(stmt);
    if (!q)
        return -1;
    int changed = 0;
    while (q->next())
        ++changed;
    q->finish();
    return changed;
}

bool LoginNameTaken(TDMServer &db, const QString &login, bool *failed)
{
    SqlStatement stmt(central(db)
            ? QStringLiteral("SELECT 1 WHERE tcm.hs_login_taken(:userid)")
            : QStringLiteral("SELECT id FROM tcm.[user] WHERE userid = :userid"));
    stmt.bind(QStringLiteral(":userid"), login);
    QSqlQuery *q = db.GetDB(stmt, true);
    *failed = q == nullptr;
    if (!q)
        return false;
    const bool taken = q->next();
    q->finish();
    return taken;
}

bool ServesClinics(TDMServer &db, bool *failed)
{
    *failed = false;
    if (!central(db))
        return true;
    QSqlQuery *q = db.GetDB(
        SqlStatement("SELECT has_function_privilege('tcm.hs_sign_in(text)', 'EXECUTE')"), true);
    *failed = q == nullptr;
    const bool may = q && q->next() && q->value(0).toBool();
    if (q)
        q->finish();
    return may;
}

} // namespace hs
