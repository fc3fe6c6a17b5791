// Staff accounts on both backends: login names unique across clinics, the
// password change of one (account, clinic), stored passwords never readable,
// old-form rows rewritten at sign-in, rights.
#include "admin/core/password_change.h"
#include "admin/core/rights.h"
#include "admin/core/staff_accounts.h"
#include "app/core/login_logic.h"
#include "data/text/password_hash.h"
#include "tests/admin/admin_fixture.h"
#include "tests/support/test_installation.h"

#include <QMutex>

#include <functional>

#include <gtest/gtest.h>

using namespace hs;
using namespace hs::test;

namespace {

const QString kTelA = QStringLiteral("13900000001");
const QString kPwd = QStringLiteral("Fuling-2024");

// Every message Qt logs while it lives.
class LogCapture
{
public:
    LogCapture() { s_previous = qInstallMessageHandler(&LogCapture::handler); }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    static QStringList lines()
    {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext &ctx, const QString &msg)
    {
        QMutexLocker lock(&s_mutex);
        s_lines.append(QString::fromUtf8(ctx.category ? ctx.category : "") + u' ' + msg);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
};

StaffInput newStaff(const QString &tel, const QString &pwd)
{
    StaffInput in;
    in.name = QStringLiteral("张药师");
    in.gender = QStringLiteral("女");
    in.tel = tel;
    in.pwd = pwd;
    in.fee = QStringLiteral("10");
    in.role = QStringLiteral("药房");
    in.power = QStringLiteral("诊疗/理疗:0,药房管理:1");
    return in;
}

class Accounts : public ::testing::TestWithParam<InstallSettings::Backend>
{
protected:
    void SetUp() override
    {
        fx = std::make_unique<AdminFixture>(GetParam());
        if (!fx->skipReason().isEmpty())
            GTEST_SKIP() << str(fx->skipReason());
        ASSERT_TRUE(fx->isValid()) << str(fx->error());
        shopA = fx->addClinic(QStringLiteral("仁和堂"), kTelA);
        shopB = fx->addClinic(QStringLiteral("济世堂"), QStringLiteral("13900000002"));
        userA = fx->addUser(shopA, kTelA, HashPassword(kPwd), 1);
        ASSERT_GT(userA, 0);
    }
    QString pwdOf(int id)
    {
        return fx->value(QStringLiteral("SELECT pwd FROM tcm.[user] WHERE id = :v0"), {id});
    }
    SignInResult signIn(const QString &user, const QString &pwd, SignInValues *v = nullptr)
    {
        SignInValues ignored;
        return SignIn(*fx->db, *fx->cipher, user, pwd, v ? v : &ignored);
    }

    std::unique_ptr<AdminFixture> fx;
    int shopA = 0;
    int shopB = 0;
    int userA = 0;
};

TEST_P(Accounts, ALoginNameOfOneClinicIsRefusedInAnother)
{
    const AdminOutcome r = SaveStaff(*fx->db, QString::number(shopB), QStringLiteral("济世堂"),
                                     newStaff(kTelA, QStringLiteral("other-pwd")));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(str(r.message), "手机号码重复");
    // The index holds even for a statement that skips the check.
    EXPECT_FALSE(fx->exec(QStringLiteral("INSERT INTO tcm.[user] (shopId, userid) VALUES (:v0, :v1)"),
                          {shopB, kTelA}));
    EXPECT_EQ(fx->rows(QStringLiteral("SELECT shopId FROM tcm.[user] WHERE userid = :v0"), {kTelA}),
              QStringList{QString::number(shopA)});
}

struct ChangeCase
{
    const char *name;
    QString oldPwd;
    QString newPwd;
    bool otherClinic; // the clinic id handed in is not the account's
    QString message;
};

TEST_P(Accounts, PasswordChangeTouchesOnlyTheOneAccount)
{
    // B's account has the same password as A's.
    const int userB = fx->addUser(shopB, QStringLiteral("13900000003"), HashPassword(kPwd));
    const QString storedB = pwdOf(userB);
    const QList<ChangeCase> cases = {
        {"old password wrong", QStringLiteral("wrong-1"), QStringLiteral("Danshen-9"), false,
         QStringLiteral("旧密码不相符")},
        {"new too short", kPwd, QStringLiteral("12345"), false, QStringLiteral("密码长度不能小于6位")},
        {"new with blank", kPwd, QStringLiteral("Danshen-9 "), false,
         QStringLiteral("密码前后不能有空格")},
        {"account of another clinic", kPwd, QStringLiteral("Danshen-9"), true,
         QStringLiteral("保存失败")},
        {"changed", kPwd, QStringLiteral("Danshen-9"), false, QStringLiteral("保存成功")},
    };
    for (const ChangeCase &c : cases) {
        const QString before = pwdOf(userA);
        const AdminOutcome r = ChangePassword(*fx->db, *fx->cipher,
                                              QString::number(c.otherClinic ? shopB : shopA),
                                              QString::number(userA), c.oldPwd, c.newPwd);
        EXPECT_EQ(str(r.message), str(c.message)) << c.name;
        EXPECT_EQ(r.ok, c.message == QStringLiteral("保存成功")) << c.name;
        if (!r.ok) {
            EXPECT_EQ(str(pwdOf(userA)), str(before)) << c.name;
        }
        EXPECT_EQ(str(pwdOf(userB)), str(storedB)) << c.name;
    }
    EXPECT_EQ(signIn(kTelA, QStringLiteral("Danshen-9")), SignInResult::Ok);
    EXPECT_EQ(signIn(kTelA, kPwd), SignInResult::NotFound);
    EXPECT_EQ(signIn(QStringLiteral("13900000003"), kPwd), SignInResult::Ok);
}

TEST_P(Accounts, AnOldFormRowSignsInAndIsRewrittenAsAHash)
{
    const int old = fx->addUser(shopB, QStringLiteral("13900000004"), fx->cipher->EnCrypt(kPwd));
    EXPECT_EQ(signIn(QStringLiteral("13900000004"), QStringLiteral("wrong")), SignInResult::NotFound);
    EXPECT_EQ(str(pwdOf(old)), str(fx->cipher->EnCrypt(kPwd)));

    SignInValues v;
    ASSERT_EQ(signIn(QStringLiteral("13900000004"), kPwd, &v), SignInResult::Ok);
    EXPECT_EQ(v.UserId.toInt(), old);
    EXPECT_EQ(v.ShopId.toInt(), shopB);
    EXPECT_TRUE(IsPasswordHash(pwdOf(old))) << str(pwdOf(old));
    EXPECT_EQ(signIn(QStringLiteral("13900000004"), kPwd), SignInResult::Ok);
    // A password change checks against the rewritten row.
    EXPECT_TRUE(ChangePassword(*fx->db, *fx->cipher, QString::number(shopB), QString::number(old),
                               kPwd, QStringLiteral("Huangqi-7"))
                    .ok);
}

TEST_P(Accounts, AStoredPasswordIsNeverReadable)
{
    LogCapture log;
    const QString secret = QStringLiteral("Secret-8899");
    const QString shop = QString::number(shopA);
    ASSERT_TRUE(SaveStaff(*fx->db, shop, QStringLiteral("仁和堂"),
                          newStaff(QStringLiteral("13900000005"), secret))
                    .ok);
    QList<StaffRow> staff;
    ASSERT_TRUE(GetUser(*fx->db, shop, &staff));
    ASSERT_EQ(staff.size(), 2);
    StaffInput edit = newStaff(QStringLiteral("13900000005"), secret + u'2');
    edit.editId = staff.last().id.toInt();
    ASSERT_TRUE(SaveStaff(*fx->db, shop, QStringLiteral("仁和堂"), edit).ok);
    // Failures log their reasons; none of them may carry the password.
    EXPECT_FALSE(ChangePassword(*fx->db, *fx->cipher, shop, staff.last().id, secret, secret + u'3').ok);
    EXPECT_TRUE(ChangePassword(*fx->db, *fx->cipher, shop, staff.last().id, secret + u'2', secret + u'3').ok);
    EXPECT_EQ(signIn(QStringLiteral("13900000005"), secret + u'3'), SignInResult::Ok);
    edit.editId = 99999;
    EXPECT_FALSE(SaveStaff(*fx->db, shop, QStringLiteral("仁和堂"), edit).ok);

    QStringList forbidden;
    for (const QString &p : {secret, secret + u'2', secret + u'3'})
        forbidden << p << fx->cipher->EnCrypt(p);
    const QStringList table = fx->rows(QStringLiteral("SELECT * FROM tcm.[user]"));
    ASSERT_TRUE(GetUser(*fx->db, shop, &staff));
    QStringList page;
    for (const StaffRow &r : staff)
        page << r.id << r.name << r.gender << r.userid << r.address << r.fee << r.power << r.per << r.role;
    for (const QString &f : forbidden) {
        for (const QString &row : table)
            EXPECT_FALSE(row.contains(f)) << "staff table: " << str(row);
        for (const QString &cell : page)
            EXPECT_FALSE(cell.contains(f)) << "staff page: " << str(cell);
        for (const QString &line : LogCapture::lines())
            EXPECT_FALSE(line.contains(f)) << "log: " << str(line);
    }
}

TEST_P(Accounts, OnlyTheOwnerSetsTheOwnersPassword)
{
    const int staff = fx->addUser(shopA, QStringLiteral("13900000006"), HashPassword(kPwd));
    StaffInput edit = newStaff(kTelA, QStringLiteral("Taken-over1"));
    edit.editId = userA;
    edit.editorId = QString::number(staff);
    const QString before = pwdOf(userA);
    EXPECT_EQ(str(SaveStaff(*fx->db, QString::number(shopA), QStringLiteral("仁和堂"), edit).message),
              "创建人的密码只能由本人修改");
    EXPECT_EQ(str(pwdOf(userA)), str(before));
    // Other fields of the owner's row may be kept up to date by the staff manager.
    edit.pwd.clear();
    EXPECT_TRUE(SaveStaff(*fx->db, QString::number(shopA), QStringLiteral("仁和堂"), edit).ok);
    edit.pwd = QStringLiteral("Owner-own-1");
    edit.editorId = QString::number(userA);
    EXPECT_TRUE(SaveStaff(*fx->db, QString::number(shopA), QStringLiteral("仁和堂"), edit).ok);
    EXPECT_EQ(signIn(kTelA, QStringLiteral("Owner-own-1")), SignInResult::Ok);
}

struct RightCase
{
    const char *name;
    QString power;
    int type;
    QString right;
    bool allowed;
};

TEST_P(Accounts, RightsComeFromTheAccountsPowerOrItsOwnership)
{
    const QString all0 = QStringLiteral("诊疗/理疗:1,药房管理:0,收费:0,理疗:0,价格维护:0,日报表:0,员工管理:0,年报表:0");
    const QString price = QString(all0).replace(QStringLiteral("价格维护:0"), QStringLiteral("价格维护:1"));
    const QList<RightCase> cases = {
        {"no rights", all0, 0, QStringLiteral("价格维护"), false},
        {"no rights, staff", all0, 0, QStringLiteral("员工管理"), false},
        {"price right", price, 0, QStringLiteral("价格维护"), true},
        {"price right is not staff", price, 0, QStringLiteral("员工管理"), false},
        {"empty power", QString(), 0, QStringLiteral("价格维护"), false},
        {"owner without power", QString(), 1, QStringLiteral("员工管理"), true},
        {"owner", all0, 1, QStringLiteral("价格维护"), true},
    };
    int n = 10;
    for (const RightCase &c : cases) {
        const int id = fx->addUser(shopB, QStringLiteral("1390000%1").arg(++n, 4, 10, QLatin1Char('0')),
                                   QString(), c.type, c.power);
        ASSERT_GT(id, 0) << c.name;
        const QString why = ChkRight(*fx->db, QString::number(shopB), QString::number(id), c.right);
        EXPECT_EQ(why.isEmpty(), c.allowed) << c.name;
        if (!c.allowed) {
            EXPECT_EQ(str(why), str(QStringLiteral("没有%1权限").arg(c.right))) << c.name;
        }
        // The same account seen from another clinic holds nothing.
        EXPECT_FALSE(ChkRight(*fx->db, QString::number(shopA), QString::number(id), c.right).isEmpty())
            << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, Accounts, ::testing::ValuesIn(allBackends()),
                         backendTestName<::testing::TestParamInfo<InstallSettings::Backend>>);

struct StaffCheckCase
{
    const char *name;
    std::function<void(StaffInput &)> change;
    QString message;
};

TEST(StaffChecks, InTheirOrder)
{
    const QList<StaffCheckCase> cases = {
        {"valid", [](StaffInput &) {}, QString()},
        {"range end not above start", [](StaffInput &s) { s.per = {{"100", "100", "10"}}; },
         QStringLiteral("范围2要大于范围1")},
        {"letters count as 0", [](StaffInput &s) { s.per = {{"a", "b", "10"}}; },
         QStringLiteral("范围2要大于范围1")},
        {"incomplete row not checked", [](StaffInput &s) { s.per = {{"100", "", "10"}}; }, QString()},
        {"percentage above 100", [](StaffInput &s) { s.per = {{"0", "100", "101"}}; },
         QStringLiteral("分成比例不能大于100")},
        {"ranges must rise", [](StaffInput &s) { s.per = {{"100", "200", "10"}, {"50", "300", "20"}}; },
         QStringLiteral("范围2要大于范围1")},
        {"rising ranges", [](StaffInput &s) { s.per = {{"0", "100", "10"}, {"100", "300", "20"}}; },
         QString()},
        {"name", [](StaffInput &s) { s.name = QStringLiteral("  "); }, QStringLiteral("姓名没有填写")},
        {"gender", [](StaffInput &s) { s.gender.clear(); }, QStringLiteral("性别没有填写")},
        {"mobile", [](StaffInput &s) { s.tel.clear(); }, QStringLiteral("电话没有填写")},
        {"mobile digits", [](StaffInput &s) { s.tel = QStringLiteral("1390000000a"); },
         QStringLiteral("手机号码为11位数字")},
        {"password", [](StaffInput &s) { s.pwd.clear(); }, QStringLiteral("密码没有填写")},
        {"password of 5", [](StaffInput &s) { s.pwd = QStringLiteral("12345"); },
         QStringLiteral("密码长度不能小于6位")},
        {"update keeps the password", [](StaffInput &s) { s.editId = 3; s.pwd.clear(); }, QString()},
        {"fee not whole", [](StaffInput &s) { s.fee = QStringLiteral("1.5"); },
         QStringLiteral("挂号费只能填写0或大于0")},
        {"fee below 0", [](StaffInput &s) { s.fee = QStringLiteral("-1"); },
         QStringLiteral("挂号费只能填写0或大于0")},
    };
    for (const StaffCheckCase &c : cases) {
        StaffInput in = newStaff(QStringLiteral("13900000009"), QStringLiteral("123456"));
        c.change(in);
        EXPECT_EQ(str(ChkStaff(in)), str(c.message)) << c.name;
    }
}

TEST(StaffChecks, PowerAndCommissionTextsRoundTrip)
{
    const QString power = QStringLiteral("诊疗/理疗:1,药房管理:0,价格维护:1");
    const QList<RightFlag> flags = ParsePower(power);
    ASSERT_EQ(flags.size(), 3);
    EXPECT_EQ(str(flags[0].caption), "诊疗/理疗");
    EXPECT_TRUE(flags[0].on);
    EXPECT_FALSE(flags[1].on);
    EXPECT_EQ(str(PowerText(flags)), str(power));
    const QList<PerRow> per = {{"0", "100", "10"}, {"100", "", "20"}, {"100", "500", "15"}};
    EXPECT_EQ(str(PerText(per)), "0,100,10|100,500,15");
    EXPECT_EQ(ParsePer(PerText(per)).size(), 2);
}

} // namespace
