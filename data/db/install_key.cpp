#include "data/db/install_key.h"

#include "data/db/dmserver.h"
#include "data/db/place_db.h"
#include "data/text/cipher.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

namespace hs {

namespace {

const QString kKeyCheckName = QStringLiteral("key_check");
const QString kKeyCheckText = QStringLiteral("hengsu installation key check");

} // namespace

QString generateKeyText()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    constexpr int size = sizeof(alphabet) - 1;
    QString key;
    QRandomGenerator *random = QRandomGenerator::system();
    for (int i = 0; i < kKeyTextLength; ++i)
        key.append(QLatin1Char(alphabet[random->bounded(size)]));
    return key;
}

QString checkKeyText(const QString &keyText)
{
    if (keyText.size() != kKeyTextLength)
        return QStringLiteral("the key text must be exactly %1 characters (it has %2)")
            .arg(kKeyTextLength)
            .arg(keyText.size());
    for (const QChar c : keyText) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return QStringLiteral("the key text may hold only printable ASCII characters "
                                  "without blanks");
    }
    return {};
}

KeyMatch compareInstallationKey(PlaceDb &place, const Cipher &cipher, QString *error)
{
    QSqlQuery q(place.db());
    q.prepare(QStringLiteral("SELECT value FROM hs_meta WHERE name = ?"));
    q.addBindValue(kKeyCheckName);
    if (!q.exec()) {
        *error = q.lastError().text();
        return KeyMatch::Failed;
    }
    if (!q.next())
        return KeyMatch::Unknown;
    return q.value(0).toString() == cipher.EnCrypt(kKeyCheckText) ? KeyMatch::Matches
                                                                  : KeyMatch::Differs;
}

KeyMatch compareInstallationKey(TDMServer &db, const Cipher &cipher)
{
    SqlStatement stmt(QStringLiteral("SELECT value FROM tcm.hs_meta WHERE name = :name"));
    stmt.bind(QStringLiteral(":name"), kKeyCheckName);
    QSqlQuery *q = db.GetDB1(stmt);
    if (!q)
        return KeyMatch::Failed;
    const QString expected = cipher.EnCrypt(kKeyCheckText);
    const KeyMatch match = !q->next() ? KeyMatch::Unknown
        : expected.isEmpty()           ? KeyMatch::Failed // the crypto library failed
        : q->value(0).toString() == expected ? KeyMatch::Matches
                                             : KeyMatch::Differs;
    q->finish();
    return match;
}

bool storeInstallationKeyCheck(PlaceDb &place, const Cipher &cipher, QString *error)
{
    return place.exec(
               QStringLiteral("DELETE FROM hs_meta WHERE name = ?"), { kKeyCheckName }, error)
        && place.exec(QStringLiteral("INSERT INTO hs_meta (name, value) VALUES (?, ?)"),
            { kKeyCheckName, cipher.EnCrypt(kKeyCheckText) }, error);
}

} // namespace hs
