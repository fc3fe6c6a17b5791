// Stored passwords: the hash form, the old cipher form and the rules for a
// password being set.
#include "data/text/cipher.h"
#include "data/text/password_hash.h"

#include <QList>

#include <gtest/gtest.h>

using namespace hs;

namespace {

const Cipher cipher(QStringLiteral("hengsu-test-key-23chars"));
// A low cost keeps the table fast; the stored form carries its own cost.
constexpr int kFast = 1000;

TEST(PasswordHash, HashNamesItsMethodCostAndSaltAndIsNeverTheSameTwice)
{
    const QString a = HashPassword(QStringLiteral("Fuling-2024"), kFast);
    const QString b = HashPassword(QStringLiteral("Fuling-2024"), kFast);
    EXPECT_TRUE(a.startsWith(QStringLiteral("$pbkdf2-sha256$i=1000$"))) << a.toStdString();
    EXPECT_NE(a, b);
    EXPECT_TRUE(IsPasswordHash(a));
    EXPECT_FALSE(a.contains(QStringLiteral("Fuling")));
    EXPECT_FALSE(a.contains(cipher.EnCrypt(QStringLiteral("Fuling-2024"))));
    EXPECT_TRUE(HashPassword(QStringLiteral("x")).startsWith(QStringLiteral("$pbkdf2-sha256$i=600000$")));
}

struct MatchCase
{
    const char *name;
    QString typed;
    QString stored;
    PwdMatch expected;
};

TEST(PasswordHash, TypedPasswordAgainstStoredValuesOfEitherForm)
{
    const QString pwd = QStringLiteral("桂枝汤123");
    const QString hash = HashPassword(pwd, kFast);
    QString tamperedKey = hash;
    tamperedKey[tamperedKey.size() - 3] = tamperedKey[tamperedKey.size() - 3] == u'A' ? u'B' : u'A';
    const QList<MatchCase> cases = {
        {"hash, right password", pwd, hash, PwdMatch::Hash},
        {"hash, wrong password", QStringLiteral("桂枝汤124"), hash, PwdMatch::No},
        {"hash, trailing blank", pwd + u' ', hash, PwdMatch::No},
        {"old cipher, right password", pwd, cipher.EnCrypt(pwd), PwdMatch::OldCipher},
        {"old cipher, wrong password", QStringLiteral("x"), cipher.EnCrypt(pwd), PwdMatch::No},
        {"empty stored value", QString(), QString(), PwdMatch::No},
        {"damaged key", pwd, tamperedKey, PwdMatch::No},
        {"missing parts", pwd, QStringLiteral("$pbkdf2-sha256$i=1000$abc"), PwdMatch::No},
        {"cost out of bounds", pwd, QString(hash).replace(QStringLiteral("i=1000"), QStringLiteral("i=1")),
         PwdMatch::No},
        {"salt not base64", pwd, QStringLiteral("$pbkdf2-sha256$i=1000$%%%$AAAA"), PwdMatch::No},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(CheckPassword(c.typed, c.stored, cipher), c.expected) << c.name;
}

TEST(PasswordHash, RulesForANewPassword)
{
    const QList<std::pair<QString, QString>> cases = {
        {QString(), QStringLiteral("密码长度不能小于6位")},
        {QStringLiteral("      "), QStringLiteral("密码长度不能小于6位")},
        {QStringLiteral("12345"), QStringLiteral("密码长度不能小于6位")},
        {QStringLiteral(" 123456"), QStringLiteral("密码前后不能有空格")},
        {QStringLiteral("123456 "), QStringLiteral("密码前后不能有空格")},
        {QStringLiteral("123456"), QString()},
        {QStringLiteral("12 3456"), QString()},
    };
    for (const auto &[pwd, message] : cases)
        EXPECT_EQ(ChkNewPassword(pwd).toStdString(), message.toStdString()) << "'" << pwd.toStdString() << "'";
}

} // namespace
