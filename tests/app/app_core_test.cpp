// Widget-free logic of the start-up, main window and patient bar.
#include "app/core/lit_search.h"
#include "app/core/load_status.h"
#include "app/core/remembered_login.h"
#include "data/db/set_ini.h"
#include "data/text/cipher.h"
#include "app/core/login_logic.h"
#include "patients/pat_checks.h"
#include "app/core/sg_cols.h"
#include "app/core/version_check.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <optional>

namespace hs {
namespace {

std::string str(const QString &s)
{
    return s.toStdString();
}

// --- login checks --------------------------------------------------------

struct LoginCase
{
    const char *user;
    const char *pwd;
    const char *message; // "" = passes
};

class ChkLoginTest : public ::testing::TestWithParam<LoginCase> {};

TEST_P(ChkLoginTest, FirstFailingCheckWins)
{
    const LoginCase &c = GetParam();
    EXPECT_EQ(str(ChkLogin(QString::fromUtf8(c.user), QString::fromUtf8(c.pwd))), c.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChkLoginTest, ::testing::Values(
    LoginCase{"", "", "用户名没有填写"},
    LoginCase{"   ", "secret", "用户名没有填写"},
    LoginCase{"13800138000", "", "密码没有填写"},
    LoginCase{"13800138000", "   ", "密码没有填写"},
    LoginCase{"13800138000", "密码", "密码没有填写"},
    LoginCase{"手机号码", "secret", "用户名为手机号码"},
    LoginCase{"138 00138000", "secret", "用户名为手机号码"},
    LoginCase{"1380013800a", "secret", "用户名为手机号码"},
    LoginCase{" 13800138000 ", "secret", ""},
    LoginCase{"1", "secret", ""}));

TEST(PwdRotation, MovesFourCharactersEachWay)
{
    const QString cipher = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(str(RotatePwdForStore(cipher)), "456789ABCDEF0123456789ABCDEF0123");
    EXPECT_EQ(str(RotatePwdForRestore(RotatePwdForStore(cipher))), str(cipher));
    EXPECT_EQ(str(RotatePwdForRestore(QStringLiteral("ABC"))), "ABC");
}

// --- remembered login -------------------------------------------------

TEST(RememberedLogin, RoundTripAndFailures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SetIni ini(dir.path());
    const Cipher cipher(QStringLiteral("abcdefghijklmnopqrstuvw"));
    EXPECT_TRUE(ReadRememberedLogin(ini, cipher).password.isEmpty());

    ASSERT_TRUE(WriteRememberedLogin(ini, cipher, QStringLiteral("13800138000"), QStringLiteral("密码pw")));
    // Kept as rotated cipher text, never as the password itself.
    EXPECT_EQ(ini.loginPwd(), RotatePwdForStore(cipher.EnCrypt(QStringLiteral("密码pw"))));
    RememberedLogin read = ReadRememberedLogin(ini, cipher);
    EXPECT_EQ(read.user.toStdString(), "13800138000");
    EXPECT_EQ(read.password.toStdString(), "密码pw");
    EXPECT_TRUE(read.error.isEmpty());

    // A stored value that is no cipher text gives the cipher's message.
    ASSERT_TRUE(ini.write(QStringLiteral("LOGIN"), QStringLiteral("PWD"), QStringLiteral("XYZ")));
    read = ReadRememberedLogin(ini, cipher);
    EXPECT_TRUE(read.password.isEmpty());
    EXPECT_FALSE(read.error.isEmpty());

    // A failing crypto library writes nothing rather than an empty password.
    Cipher::SimulateEngineFailure(true);
    EXPECT_FALSE(WriteRememberedLogin(ini, cipher, QStringLiteral("139"), QStringLiteral("pw")));
    Cipher::SimulateEngineFailure(false);
    EXPECT_EQ(ini.loginPwd().toStdString(), "XYZ");
    EXPECT_EQ(ini.loginUser().toStdString(), "13800138000");
}

// --- knowledge load labels ------------------------------------------------

struct LoadLabelCase
{
    KnowledgeLoads::Outcome outcome;
    bool reload;
    const char *text;
    int tag;
};

class LoadLabelTest : public ::testing::TestWithParam<LoadLabelCase> {};

TEST_P(LoadLabelTest, ShowsTickOrFailure)
{
    const LoadLabelCase &c = GetParam();
    const LoadLabelState before{QStringLiteral("AI数据"), 0};
    const LoadLabelState after = NextLoadLabel(LoadKind::AI, c.outcome, c.reload, before);
    EXPECT_EQ(after.text.toStdString(), c.text);
    EXPECT_EQ(after.tag, c.tag);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadLabelTest, ::testing::Values(
    LoadLabelCase{KnowledgeLoads::Outcome::Done, false, "AI数据  √", 0},
    LoadLabelCase{KnowledgeLoads::Outcome::Error, false, "AI数据读取失败[重新读取]", 10},
    // A load that returned false shows the failure too (it never hangs on the progress text).
    LoadLabelCase{KnowledgeLoads::Outcome::False, false, "AI数据读取失败[重新读取]", 10},
    // A failed reload leaves the label as it was.
    LoadLabelCase{KnowledgeLoads::Outcome::Error, true, "AI数据", 0},
    LoadLabelCase{KnowledgeLoads::Outcome::Done, true, "AI数据  √", 0}));

TEST(LoadLabels, PanelStaysWhileOneFailed)
{
    const LoadLabelState ok{QStringLiteral("x"), 0};
    const LoadLabelState failed{QStringLiteral("x"), 10};
    EXPECT_TRUE(LoadsAllDone({ok, ok, ok}));
    EXPECT_FALSE(LoadsAllDone({ok, failed, ok}));
}

// --- daily version check -------------------------------------------------

struct VersionCase
{
    const char *date;
    const char *local;
    const char *upted;
    std::optional<const char *> server;
    VersionPrompt expected;
    const char *running = "1.0";
};

class DecideVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(DecideVersionTest, Decides)
{
    const VersionCase &c = GetParam();
    std::optional<QString> server;
    if (c.server)
        server = QString::fromUtf8(*c.server);
    EXPECT_EQ(DecideVersion(QStringLiteral("20240305"), QString::fromUtf8(c.date),
                            QString::fromUtf8(c.local), QString::fromUtf8(c.upted), server,
                            QString::fromUtf8(c.running)),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecideVersionTest, ::testing::Values(
    // Same day as the last update: nothing, whatever the server says.
    VersionCase{"20240305", "1.0", "1", std::nullopt, VersionPrompt::None},
    VersionCase{"20240304", "1.0", "1", "1.1", VersionPrompt::Newer},
    VersionCase{"20240304", "1.0a", "1", "1.0A", VersionPrompt::None, "1.0a"},
    // A missing server row compares as an empty version.
    VersionCase{"20240304", "1.0", "1", "", VersionPrompt::Newer},
    // Server unreachable: only the unfinished update is asked about.
    VersionCase{"20240304", "1.0", "1", std::nullopt, VersionPrompt::None},
    VersionCase{"20240304", "1.0", "0", std::nullopt, VersionPrompt::Unfinished, "0.9"},
    VersionCase{"20240304", "1.1", "0", "1.1", VersionPrompt::Unfinished},
    // A damaged or emptied set.ini stands for the running version: no prompt.
    VersionCase{"20240305", "", "0", std::nullopt, VersionPrompt::None},
    VersionCase{"20240304", "", "0", "1.0", VersionPrompt::None},
    // The running version is never offered, whatever the file says.
    VersionCase{"20240304", "1.0", "0", std::nullopt, VersionPrompt::None},
    VersionCase{"20240304", "0.9", "1", "1.0", VersionPrompt::None}));

// --- patient checks ------------------------------------------------------

struct PatCase
{
    const char *name;
    const char *gender;
    const char *age;
    const char *tel;
    const char *address;
    const char *message;
};

class ChkPatInfoTest : public ::testing::TestWithParam<PatCase> {};

TEST_P(ChkPatInfoTest, FirstFailingCheckWins)
{
    const PatCase &c = GetParam();
    PatInput in{QString::fromUtf8(c.name), QString::fromUtf8(c.gender), QString::fromUtf8(c.age),
                QString::fromUtf8(c.tel), QString::fromUtf8(c.address)};
    EXPECT_EQ(str(ChkPatInfo(in)), c.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChkPatInfoTest, ::testing::Values(
    PatCase{"王'五", "男", "30", "13812345678", "", "姓名中有符号"},
    PatCase{"王。", "男", "30", "13812345678", "", "姓名中有符号"},
    PatCase{"王", "男", "30", "13812345678", "", "姓名不正确"},
    PatCase{"一二三四五六七八九十一二三四五六七", "男", "30", "13812345678", "", "姓名不正确"},
    PatCase{"王五", "", "30", "13812345678", "", "性别填写错误"},
    PatCase{"王五", "男", "30", "138123456", "", "电话号码为7位、8位或11位"},
    PatCase{"王五", "男", "30", "1381234567,", "", "电话中有符号"},
    PatCase{"王五", "男", "3#", "13812345678", "", "年龄中有符号"},
    PatCase{"王五", "男", "三十", "13812345678", "", "年龄只能填写数字"},
    PatCase{"王五", "男", "-5", "13812345678", "", "年龄只能填写数字"},
    PatCase{"王五", "男", "121", "13812345678", "", "年龄不能大于120岁"},
    PatCase{"王五", "男", "30", "1381234567a", "", "电话只能填写数字"},
    PatCase{"王五", "男", "30", "1381234 567", "", "电话只能填写数字"},
    PatCase{"王五", "男", "30", "13812345678", "城南路<18>号", "地址中有符号"},
    PatCase{"王五", "男", "30", "13812345678",
            "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十"
            "一二三四五六七八九十一二三四五六七八九十一",
            "地址不能超过60个字"},
    PatCase{"一二三四五六七八九十一二三四五六", "女", "120", "1234567",
            "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十"
            "一二三四五六七八九十一二三四五六七八九十", ""},
    PatCase{"  王五-2 ", "男", "", " 13812345678 ", "", ""}));

TEST(ChkPatInfo, EmptyAgeBecomesZero)
{
    PatInput in{QStringLiteral("王五"), QStringLiteral("男"), QString(), QStringLiteral("1234567"), {}};
    EXPECT_TRUE(ChkPatInfo(in).isEmpty());
    EXPECT_EQ(str(in.age), "0");
}

TEST(GuessGender, FromHowThePatientWasAddressed)
{
    const std::pair<const char *, const char *> cases[] = {
        {"张先生", "男"}, {"李大爷", "男"}, {"王阿姨", "女"}, {"赵女士", "女"},
        {"刘奶奶", "女"}, {"陈小明", ""}, {"", ""}};
    for (const auto &[name, gender] : cases)
        EXPECT_EQ(str(GuessGender(QString::fromUtf8(name))), gender) << name;
}

TEST(Tel1, LastFourDigits)
{
    EXPECT_EQ(Tel1Of(QStringLiteral("13812345678")).toInt(), 5678);
    EXPECT_EQ(Tel1Of(QStringLiteral(" 1381234 567 ")).toInt(), 567);
    EXPECT_EQ(Tel1Of(QStringLiteral("0000123")).toInt(), 123);
    EXPECT_TRUE(Tel1Of(QStringLiteral("abcdefg")).isNull());
    EXPECT_TRUE(IsTel1Query(QStringLiteral("5678")));
    for (const char *t : {"567", "56789", "56a8", "５６７８", ""})
        EXPECT_FALSE(IsTel1Query(QString::fromUtf8(t))) << t;
}

// --- column widths -------------------------------------------------------

TEST(SgCol, ReadingRules)
{
    const std::tuple<const char *, int, const char *> cases[] = {
        {"", 3, ""},
        {"80,120,60", 3, "80,120,60"},
        {"80,x,-1,301,300", 5, "80,0,100,100,300"},
        {"80,120,60,90", 2, "80,120"},
        {"-7", 1, "0"},
    };
    for (const auto &[text, columns, expected] : cases)
        EXPECT_EQ(str(JoinSgCol(ParseSgCol(QString::fromUtf8(text), columns))), expected) << text;
}

// --- literature search ---------------------------------------------------

TAliease alias(const char *types, const char *id, const char *name, const char *pinyin,
               const char *extag = "1")
{
    TAliease e;
    e.types = types;
    e.id = id;
    e.name = name;
    e.pinyin = pinyin;
    e.extag = extag;
    return e;
}

TEST(LitSearch, FiltersAndAddresses)
{
    const TAlieaseList list = {
        alias("2", "11", "太阳中风证", "TYZFZ"),
        alias("5", "12", "桂枝", "GZ"),
        alias("6", "13", "桂枝汤", "GZT"),
        alias("2", "14", "桂枝汤证", "GZTZ"),     // "汤证" never listed
        alias("2", "15", "五苓丸证", "WLWZ"),
        alias("1", "16", "桂枝症", "GZZ"),        // a symptom has no page
        alias("5", "17", "桂枝尖", "GZJ", "0"),   // no page on the site
        alias("5", "18", "", "GZK"),
    };
    const QList<LitEntry> index = BuildLitIndex(list, QStringLiteral("https://s/"));
    const QList<LitLine> lines = GetLitLines(index, QStringLiteral(" gz "));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(str(lines[0].name), "桂枝");
    EXPECT_EQ(str(lines[0].url), "https://s/herb/12.html");
    EXPECT_EQ(str(lines[1].url), "https://s/pre/13.html");
    EXPECT_EQ(str(GetLitLines(index, QStringLiteral("中风"))[0].url), "https://s/syn/11.html");
    EXPECT_TRUE(GetLitLines(index, QStringLiteral("  ")).isEmpty());
}

TEST(LitSearch, StopsAtFiftyOneLines)
{
    TAlieaseList list;
    for (int i = 0; i < 80; ++i) {
        TAliease e = alias("5", "1", "药", "Y");
        e.id = std::to_string(i);
        list.push_back(e);
    }
    const QList<LitLine> lines = GetLitLines(BuildLitIndex(list, {}), QStringLiteral("y"));
    ASSERT_EQ(lines.size(), 51);
    EXPECT_EQ(str(lines.last().url), "herb/50.html");
}

} // namespace
} // namespace hs
