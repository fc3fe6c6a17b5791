// Clinic sign-up on both backends: the checks, one transaction, the copy of
// the template clinic, and two identical sign-ups at the same moment.
#include "admin/core/clinic_profile.h"
#include "admin/core/clinic_signup.h"
#include "app/core/login_logic.h"
#include "data/text/password_hash.h"
#include "tests/admin/admin_fixture.h"
#include "tests/support/test_installation.h"

#include <QSqlQuery>
#include <QThread>

#include <barrier>
#include <functional>

#include <gtest/gtest.h>

using namespace hs;
using namespace hs::test;

namespace {

SignUpInput clinic(const QString &tel = QStringLiteral("13900000001"))
{
    return {QStringLiteral("仁和堂"), QStringLiteral("城南路1号"), QStringLiteral("李医生"), tel,
            QStringLiteral("Fuling-2024")};
}

TEST(SignUpChecks, InTheirOrder)
{
    struct Case
    {
        const char *name;
        std::function<void(SignUpInput &)> change;
        QString message;
    };
    const QList<Case> cases = {
        {"valid", [](SignUpInput &) {}, QString()},
        {"contact of 1", [](SignUpInput &s) { s.contact = QStringLiteral("李"); }, QStringLiteral("联系人没有填写")},
        {"contact of 11", [](SignUpInput &s) { s.contact = QString(11, u'李'); }, QStringLiteral("联系人没有填写")},
        {"contact of 10", [](SignUpInput &s) { s.contact = QString(10, u'李'); }, QString()},
        {"no name", [](SignUpInput &s) { s.name = QStringLiteral(" "); }, QStringLiteral("中医馆名称没有填写")},
        {"name of 21", [](SignUpInput &s) { s.name = QString(21, u'堂'); }, QStringLiteral("中医馆名称字数太多")},
        {"name of 20", [](SignUpInput &s) { s.name = QString(20, u'堂'); }, QString()},
        {"tel of 10", [](SignUpInput &s) { s.tel = QStringLiteral("1390000000"); }, QStringLiteral("电话号码为11位数字")},
        {"tel of 12", [](SignUpInput &s) { s.tel = QStringLiteral("139000000011"); }, QStringLiteral("电话号码为11位数字")},
        {"full-width digits", [](SignUpInput &s) { s.tel = QStringLiteral("１３９００００００００"); },
         QStringLiteral("电话号码为11位数字")},
        {"tel with blanks", [](SignUpInput &s) { s.tel = QStringLiteral(" 13900000001 "); }, QString()},
        {"password of 5", [](SignUpInput &s) { s.pwd = QStringLiteral("12345"); }, QStringLiteral("密码长度不能小于6位")},
        {"password with blank", [](SignUpInput &s) { s.pwd = QStringLiteral("123456 "); },
         QStringLiteral("密码前后不能有空格")},
        {"password of 16", [](SignUpInput &s) { s.pwd = QString(16, u'a'); }, QStringLiteral("密码长度不能超过15位")},
        {"password of 15", [](SignUpInput &s) { s.pwd = QString(15, u'a'); }, QString()},
    };
    for (const Case &c : cases) {
        SignUpInput in = clinic();
        c.change(in);
        EXPECT_EQ(str(ChkSignUp(in)), str(c.message)) << c.name;
    }
}

class SignUp : public ::testing::TestWithParam<InstallSettings::Backend>
{
protected:
    void SetUp() override
    {
        fx = std::make_unique<AdminFixture>(GetParam());
        if (!fx->skipReason().isEmpty())
            GTEST_SKIP() << str(fx->skipReason());
        ASSERT_TRUE(fx->isValid()) << str(fx->error());
    }
    int count(const QString &sql, const QVariantList &values = {})
    {
        return fx->value(sql, values).toInt();
    }
    std::unique_ptr<AdminFixture> fx;
};

TEST_P(SignUp, WritesTheClinicItsOwnerAndTheTemplatesCatalogue)
{
    SignUpInput in = clinic(QStringLiteral(" 13900000001 "));
    in.name = QStringLiteral(" 仁和堂 ");
    const SignUpResult r = SignUpClinic(*fx->db, in);
    ASSERT_TRUE(r.outcome.ok) << str(r.outcome.message);
    EXPECT_EQ(str(r.outcome.message), "注册成功");
    ASSERT_GT(r.shopId, 1);
    const int shop = r.shopId;
    EXPECT_EQ(str(fx->value(QStringLiteral("SELECT name, tel, contactName FROM tcm.shop WHERE id = :v0"), {shop})),
              "仁和堂|13900000001|李医生");
    EXPECT_EQ(str(fx->value(QStringLiteral("SELECT shopName, name, userid, type FROM tcm.[user] WHERE shopId = :v0"),
                            {shop})),
              "仁和堂|李医生|13900000001|1");
    EXPECT_TRUE(IsPasswordHash(fx->value(QStringLiteral("SELECT pwd FROM tcm.[user] WHERE shopId = :v0"), {shop})));
    // The template's whole catalogue (treatments of every class, herbal pieces
    // and patent medicines), with their ids and prices.
    EXPECT_EQ(fx->rows(QStringLiteral("SELECT OpeId, name, price, class FROM tcm.ope_shop WHERE shopId = :v0 ORDER BY OpeId"),
                       {shop}),
              fx->rows(QStringLiteral("SELECT OpeId, name, price, class FROM tcm.ope_shop WHERE shopId = 1 "
                                      "ORDER BY OpeId")));
    EXPECT_EQ(fx->rows(QStringLiteral("SELECT Id, name, price, Unit, bigUnit, classid FROM tcm.herb_shop "
                                      "WHERE shopId = :v0 ORDER BY Id"),
                       {shop}),
              fx->rows(QStringLiteral("SELECT Id, name, price, Unit, bigUnit, classid FROM tcm.herb_shop "
                                      "WHERE shopId = 1 ORDER BY Id")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tcm.herb_shop WHERE shopId = :v0"), {shop}), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tcm.ope_shop WHERE shopId = :v0"), {shop}), 4);
    // Its own stock and suppliers.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tcm.herb_shop WHERE shopId = :v0 "
                                   "AND (stock <> 0 OR supplier <> '')"),
                    {shop}),
              0);
    SignInValues v;
    EXPECT_EQ(SignIn(*fx->db, *fx->cipher, QStringLiteral("13900000001"), in.pwd, &v), SignInResult::Ok);
    EXPECT_EQ(v.ShopId.toInt(), shop);
}

TEST_P(SignUp, RefusesAKnownClinicAndATakenLoginNameAndWritesNothing)
{
    ASSERT_TRUE(SignUpClinic(*fx->db, clinic()).outcome.ok);
    const QList<std::pair<SignUpInput, QString>> cases = {
        {clinic(), QStringLiteral("已注册，请与服务商联系")},
        // Another clinic with the same mobile number: its account would share the login name.
        {SignUpInput{QStringLiteral("济世堂"), {}, QStringLiteral("王医生"), QStringLiteral("13900000001"),
                     QStringLiteral("Other-pwd")},
         // The central server answers both alike: it tells nobody which clinic exists.
         GetParam() == InstallSettings::Backend::Postgres ? QStringLiteral("已注册，请与服务商联系")
                                                          : QStringLiteral("电话号码已被注册，请与服务商联系")},
    };
    for (const auto &[in, message] : cases) {
        const SignUpResult r = SignUpClinic(*fx->db, in);
        EXPECT_FALSE(r.outcome.ok);
        EXPECT_EQ(str(r.outcome.message), str(message));
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tcm.shop WHERE id <> 1")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tcm.[user]")), 1);
    // The same name with another telephone is another clinic.
    EXPECT_TRUE(SignUpClinic(*fx->db, clinic(QStringLiteral("13900000002"))).outcome.ok);
}

TEST_P(SignUp, TwoIdenticalSignUpsAtOnceEndInOneClinic)
{
    // Each desk has its own data module and connections, in its own thread.
    std::barrier start(2);
    SignUpResult results[2];
    auto desk = [&](int i) {
        RecordingSink sink;
        TDMServer db(fx->settings, &sink);
        start.arrive_and_wait();
        results[i] = SignUpClinic(db, clinic());
    };
    std::unique_ptr<QThread> threads[2] = {
        std::unique_ptr<QThread>(QThread::create(desk, 0)),
        std::unique_ptr<QThread>(QThread::create(desk, 1)),
    };
    for (auto &t : threads)
        t->start();
    for (auto &t : threads)
        ASSERT_TRUE(t->wait(60000));
    EXPECT_NE(results[0].outcome.ok, results[1].outcome.ok)
        << str(results[0].outcome.message) << " / " << str(results[1].outcome.message);
    const SignUpResult &lost = results[0].outcome.ok ? results[1] : results[0];
    EXPECT_TRUE(lost.outcome.message == QStringLiteral("已注册，请与服务商联系")
                || lost.outcome.message == QStringLiteral("电话号码已被注册，请与服务商联系"))
        << str(lost.outcome.message);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tcm.shop WHERE id <> 1")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tcm.[user]")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tcm.herb_shop WHERE shopId <> 1")), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tcm.ope_shop WHERE shopId <> 1")), 4);
}

TEST_P(SignUp, TheProfileAndLicencePictureOfTheNewClinic)
{
    const SignUpResult r = SignUpClinic(*fx->db, clinic());
    ASSERT_TRUE(r.outcome.ok);
    const QString shop = QString::number(r.shopId);
    ClinicProfile p;
    ASSERT_TRUE(GetClinicProfile(*fx->db, shop, &p));
    EXPECT_EQ(str(p.name + u'|' + p.contact + u'|' + p.tel + u'|' + p.address),
              "仁和堂|李医生|13900000001|城南路1号");
    QByteArray bytes;
    EXPECT_EQ(GetLicencePicture(*fx->db, shop, &bytes), LicenceRead::None);

    // The bytes come back as stored; the window decodes them.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, '\x07');
    // A stored value of 100 bytes or less is no picture.
    for (const QByteArray &stored : {png.left(100), png}) {
        QSqlQuery *q = fx->db->qryImg();
        q->prepare(QStringLiteral("DELETE FROM img.img_bs WHERE shopid = :s"));
        q->bindValue(QStringLiteral(":s"), r.shopId);
        ASSERT_TRUE(q->exec());
        q->prepare(QStringLiteral("INSERT INTO img.img_bs (shopid, img) VALUES (:s, :img)"));
        q->bindValue(QStringLiteral(":s"), r.shopId);
        q->bindValue(QStringLiteral(":img"), stored);
        ASSERT_TRUE(q->exec());
        bytes.clear();
        EXPECT_EQ(GetLicencePicture(*fx->db, shop, &bytes),
                  stored.size() > 100 ? LicenceRead::Picture : LicenceRead::None);
    }
    EXPECT_EQ(bytes, png);
}

INSTANTIATE_TEST_SUITE_P(Backends, SignUp, ::testing::ValuesIn(allBackends()),
                         backendTestName<::testing::TestParamInfo<InstallSettings::Backend>>);

} // namespace
