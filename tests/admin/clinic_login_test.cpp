// A workstation on the central server signed in with its clinic's own
// database login (not the installer's): sign-in, an old row's rewrite,
// password change, the staff page and sign-up all work, reach only the
// clinic's own accounts and never read a stored password; a sign-up login
// is told it cannot sign in.
#include "admin/core/clinic_profile.h"
#include "admin/core/clinic_signup.h"
#include "admin/core/goods_entry.h"
#include "admin/core/herb_catalogue.h"
#include "admin/core/password_change.h"
#include "admin/core/rights.h"
#include "admin/core/staff_accounts.h"
#include "app/core/launcher.h"
#include "app/core/login_logic.h"
#include "app/core/question_box.h"
#include "app/core/version_check.h"
#include "data/text/clock.h"
#include "data/schema/central_access.h"
#include "data/text/password_hash.h"
#include "tests/admin/admin_fixture.h"

#include <gtest/gtest.h>

using namespace hs;
using namespace hs::test;

namespace {

const QString kTelA = QStringLiteral("13900000001");
const QString kTelB = QStringLiteral("13900000002");
const QString kPwd = QStringLiteral("Fuling-2024");

class ClinicLogin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fx = std::make_unique<AdminFixture>(InstallSettings::Backend::Postgres);
        if (!fx->skipReason().isEmpty())
            GTEST_SKIP() << str(fx->skipReason());
        ASSERT_TRUE(fx->isValid()) << str(fx->error());
        shopA = fx->addClinic(QStringLiteral("仁和堂"), kTelA);
        shopB = fx->addClinic(QStringLiteral("济世堂"), kTelB);
        // Both accounts with one password: only the clinic decides.
        userA = fx->addUser(shopA, kTelA, HashPassword(kPwd), 1);
        userB = fx->addUser(shopB, kTelB, HashPassword(kPwd), 1);
        ASSERT_GT(userB, 0);
        DatabaseLogin login;
        QString error;
        ASSERT_TRUE(issueClinicLogin(fx->settings, shopA, &login, &error)) << str(error);
        InstallSettings mine = fx->settings;
        mine.login = login.login;
        mine.password = login.password;
        db = std::make_unique<TDMServer>(mine, &sink);
    }
    void TearDown() override { db.reset(); }

    SignInResult signIn(const QString &user, const QString &pwd, SignInValues *v = nullptr)
    {
        SignInValues ignored;
        return SignIn(*db, *fx->cipher, user, pwd, v ? v : &ignored);
    }
    QString pwdOf(int id)
    {
        return fx->value(QStringLiteral("SELECT pwd FROM tcm.[user] WHERE id = :v0"), { id });
    }

    std::unique_ptr<AdminFixture> fx;
    RecordingSink sink;
    std::unique_ptr<TDMServer> db; // as clinic A's database login
    int shopA = 0;
    int shopB = 0;
    int userA = 0;
    int userB = 0;
};

TEST_F(ClinicLogin, SignsInToItsOwnClinicsAccountsOnly)
{
    SignInValues v;
    ASSERT_EQ(signIn(kTelA, kPwd, &v), SignInResult::Ok) << str(sink.texts().join(u'|'));
    EXPECT_EQ(v.ShopId.toInt(), shopA);
    EXPECT_EQ(v.UserId.toInt(), userA);
    EXPECT_EQ(signIn(kTelB, kPwd), SignInResult::NotFound);
    EXPECT_EQ(signIn(kTelA, QStringLiteral("wrong-1")), SignInResult::NotFound);
    EXPECT_TRUE(sink.messages.isEmpty()) << str(sink.texts().join(u'|'));

    // A row of an older version is rewritten as a hash at its first sign-in.
    const int old = fx->addUser(shopA, QStringLiteral("13900000003"), fx->cipher->EnCrypt(kPwd));
    ASSERT_EQ(signIn(QStringLiteral("13900000003"), kPwd), SignInResult::Ok);
    EXPECT_TRUE(IsPasswordHash(pwdOf(old)));
    EXPECT_EQ(signIn(QStringLiteral("13900000003"), kPwd), SignInResult::Ok);
}

TEST_F(ClinicLogin, ChangesThePasswordOfItsOwnAccountOnly)
{
    const QString storedB = pwdOf(userB);
    EXPECT_EQ(str(ChangePassword(*db, *fx->cipher, QString::number(shopB), QString::number(userB),
                      kPwd, QStringLiteral("Danshen-9"))
                      .message),
        "保存失败");
    EXPECT_EQ(str(ChangePassword(*db, *fx->cipher, QString::number(shopA), QString::number(userA),
                      QStringLiteral("wrong-1"), QStringLiteral("Danshen-9"))
                      .message),
        "旧密码不相符");
    EXPECT_TRUE(ChangePassword(*db, *fx->cipher, QString::number(shopA), QString::number(userA),
        kPwd, QStringLiteral("Danshen-9"))
                    .ok);
    EXPECT_EQ(signIn(kTelA, QStringLiteral("Danshen-9")), SignInResult::Ok);
    EXPECT_EQ(pwdOf(userB), storedB);
}

TEST_F(ClinicLogin, TheStaffPageKeepsLoginNamesUniqueAcrossClinics)
{
    StaffInput in;
    in.name = QStringLiteral("张药师");
    in.gender = QStringLiteral("女");
    in.tel = kTelB; // clinic B's login name, which A cannot see
    in.pwd = QStringLiteral("Gancao-12");
    in.fee = QStringLiteral("0");
    const QString shop = QString::number(shopA);
    EXPECT_EQ(str(SaveStaff(*db, shop, QStringLiteral("仁和堂"), in).message), "手机号码重复");
    in.tel = QStringLiteral("13900000004");
    ASSERT_TRUE(SaveStaff(*db, shop, QStringLiteral("仁和堂"), in).ok) << str(sink.texts().join(u'|'));
    QList<StaffRow> staff;
    ASSERT_TRUE(GetUser(*db, shop, &staff));
    ASSERT_EQ(staff.size(), 2);
    in.editId = staff.last().id.toInt();
    in.editorId = QString::number(userA);
    in.pwd = QStringLiteral("Gancao-13");
    ASSERT_TRUE(SaveStaff(*db, shop, QStringLiteral("仁和堂"), in).ok);
    EXPECT_EQ(signIn(in.tel, QStringLiteral("Gancao-13")), SignInResult::Ok);
    EXPECT_TRUE(ChkRight(*db, shop, QString::number(userA), QStringLiteral("员工管理")).isEmpty());

    // Clinic B's staff page shows nothing to A, and A's edit cannot reach B's account.
    ASSERT_TRUE(GetUser(*db, QString::number(shopB), &staff));
    EXPECT_TRUE(staff.isEmpty());
    in.editId = userB;
    EXPECT_FALSE(SaveStaff(*db, QString::number(shopB), QStringLiteral("济世堂"), in).ok);
}

TEST_F(ClinicLogin, KeepsItsOwnCatalogueAndProfile)
{
    const QString shop = QString::number(shopA);
    int id = 0;
    const GoodsInput goods { QStringLiteral("黄芪"), QStringLiteral("0.2"), QStringLiteral("片"),
        QStringLiteral("g"), QStringLiteral("袋"), QStringLiteral("中药"), QStringLiteral("500") };
    ASSERT_TRUE(SaveGoods(*db, shop, goods, &id).ok) << str(sink.texts().join(u'|'));
    EXPECT_EQ(id, 1);
    QList<HerbRow> herbs;
    ASSERT_TRUE(GetHerb(*db, shop, &herbs));
    ASSERT_EQ(herbs.size(), 1);
    EXPECT_TRUE(DisableHerb(*db, shop, herbs.first().Id).ok);
    ClinicProfile profile;
    ASSERT_TRUE(GetClinicProfile(*db, shop, &profile));
    EXPECT_EQ(str(profile.name), "仁和堂");
    QByteArray picture;
    EXPECT_EQ(GetLicencePicture(*db, shop, &picture), LicenceRead::None);
    // Nothing of clinic B's.
    EXPECT_FALSE(GetClinicProfile(*db, QString::number(shopB), &profile) && !profile.name.isEmpty());
    EXPECT_TRUE(sink.messages.isEmpty()) << str(sink.texts().join(u'|'));
}

TEST_F(ClinicLogin, SignsUpANewClinicThroughTheServer)
{
    const SignUpInput in { QStringLiteral("回春堂"), QStringLiteral("城北路2号"),
        QStringLiteral("赵医生"), QStringLiteral("13900000005"), QStringLiteral("Baizhu-77") };
    const SignUpResult r = SignUpClinic(*db, in);
    ASSERT_TRUE(r.outcome.ok) << str(r.outcome.message) << str(sink.texts().join(u'|'));
    EXPECT_GT(r.shopId, shopB);
    EXPECT_EQ(str(fx->value(QStringLiteral("SELECT name, tel FROM tcm.shop WHERE id = :v0"),
                  { r.shopId })),
        "回春堂|13900000005");
    EXPECT_EQ(str(SignUpClinic(*db, in).outcome.message), "已注册，请与服务商联系");
    SignUpInput sameTel = in;
    sameTel.name = QStringLiteral("另一堂");
    // The same answer: the server tells no desk which clinic exists.
    EXPECT_EQ(str(SignUpClinic(*db, sameTel).outcome.message), "已注册，请与服务商联系");
    // The new clinic's accounts are not this workstation's.
    EXPECT_EQ(signIn(in.tel, in.pwd), SignInResult::NotFound);
}

TEST_F(ClinicLogin, ASignUpLoginMaySignUpButNotSignIn)
{
    DatabaseLogin login;
    QString error;
    ASSERT_TRUE(issueSignUpLogin(fx->settings, &login, &error)) << str(error);
    InstallSettings signup = fx->settings;
    signup.login = login.login;
    signup.password = login.password;
    RecordingSink signupSink;
    TDMServer desk(signup, &signupSink);
    SignInValues v;
    EXPECT_EQ(SignIn(desk, *fx->cipher, kTelA, kPwd, &v), SignInResult::SignUpOnly);
    // Nor does its daily version check report a failure it cannot help.
    struct NoQuestion : QuestionBox
    {
        bool ask(const QString &, const QString &) override { return asked = true; }
        bool asked = false;
    } question;
    struct NoLauncher : Launcher
    {
        bool openUrl(const QString &) override { return false; }
        bool startProcess(const QString &) override { return false; }
    } launcher;
    const FixedClock clock(QDateTime::currentDateTime().addDays(1)); // not checked today
    VersionCheck check(desk, clock, question, launcher, signupSink, fx->dir.path());
    EXPECT_FALSE(check.GetVersion());
    EXPECT_FALSE(question.asked);
    EXPECT_TRUE(signupSink.messages.isEmpty()) << str(signupSink.texts().join(u'|'));
    const SignUpInput in { QStringLiteral("回春堂"), {}, QStringLiteral("赵医生"),
        QStringLiteral("13900000005"), QStringLiteral("Baizhu-77") };
    const SignUpResult r = SignUpClinic(desk, in);
    EXPECT_TRUE(r.outcome.ok) << str(r.outcome.message);
    // The operator then issues the new clinic's own login; with it, its owner signs in.
    ASSERT_TRUE(issueClinicLogin(fx->settings, r.shopId, &login, &error)) << str(error);
    signup.login = login.login;
    signup.password = login.password;
    desk.setSettings(signup);
    EXPECT_EQ(SignIn(desk, *fx->cipher, in.tel, in.pwd, &v), SignInResult::Ok);
    EXPECT_EQ(v.ShopId.toInt(), r.shopId);
}

} // namespace
