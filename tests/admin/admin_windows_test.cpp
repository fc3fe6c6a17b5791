// The administration windows driven through their real widgets on the
// offscreen platform: rights at opening, the staff page, delete, the
// password dialog and the sign-up window.
#include "admin/core/clinic_signup.h"
#include "admin/ui/admin_attach.h"
#include "admin/ui/add_goods_frm.h"
#include "admin/ui/admin_widgets.h"
#include "app/core/loader_knowledge_loads.h"
#include "admin/ui/reg_units_frm.h"
#include "admin/ui/set_param_frm.h"
#include "admin/ui/upt_pwd_frm.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/tpanel.h"
#include "data/text/password_hash.h"
#include "tests/app/app_fixture.h"
#include "tests/support/pointer_click.h"
#include "tests/support/find_part.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace hs;
using namespace hs::test;

namespace {

const QString kNoRights = QStringLiteral("诊疗/理疗:1,药房管理:0,收费:0,理疗:0,价格维护:0,日报表:0,员工管理:0,年报表:0");

void click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
}

// The staff page's eight right boxes, in their order.
QCheckBox *power(const TSetParamFrm &set, int i)
{
    return set.findChild<QCheckBox *>(QStringLiteral("chkPower%1").arg(i));
}

QList<QCheckBox *> powers(const TSetParamFrm &set)
{
    QList<QCheckBox *> boxes;
    for (int i = 0; i < 8; ++i)
        boxes.append(power(set, i));
    return boxes;
}

} // namespace

class AdminWindowsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<TMainWinFrm> mw;
    int shop = 0;
    int owner = 0;

    // Signs the main window in as the account.
    void signIn(int userId)
    {
        SignInValues v;
        v.ShopId = QString::number(shop);
        v.ShopName = QStringLiteral("仁和堂");
        v.UserId = QString::number(userId);
        v.UserName = QStringLiteral("员工");
        mw->SetSignIn(v);
    }
    int addStaff(const QString &tel, const QString &power)
    {
        const int id = fx->addUser(shop, QStringLiteral("仁和堂"), tel, QStringLiteral("Fuling-2024"),
                                   QStringLiteral("王药师"));
        fx->db->ExecSql(SqlStatement("UPDATE tcm.[user] SET power = :p WHERE id = :id")
                            .bind(QStringLiteral(":p"), power)
                            .bind(QStringLiteral(":id"), id),
                        true);
        return id;
    }

private slots:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        QVERIFY2(fx->isValid(), qPrintable(fx->error()));
        const SignUpResult r = SignUpClinic(*fx->db, {QStringLiteral("仁和堂"), QString(),
                                                      QStringLiteral("李医生"), QStringLiteral("13900000001"),
                                                      QStringLiteral("Fuling-2024")});
        QVERIFY2(r.outcome.ok, qPrintable(r.outcome.message));
        shop = r.shopId;
        owner = fx->rows(QStringLiteral("SELECT id FROM tcm.[user] WHERE userid = '13900000001'")).value(0).toInt();
        fx->db->ExecSql(SqlStatement("INSERT INTO tcm.herb_shop (shopId, Id, name, price, stock, Unit, "
                                     "bigUnit, classid, flag) VALUES (:s, 1, '桂枝', 0.12, 0, 'g', 'g', 1, 1)")
                            .bind(QStringLiteral(":s"), shop),
                        true);
        mw = std::make_unique<TMainWinFrm>(fx->env);
        AttachAdministration(*mw);
        fx->sink.clear();
    }

    void cleanup()
    {
        mw.reset();
        fx.reset();
    }

    void pricePageNeedsItsRight()
    {
        signIn(addStaff(QStringLiteral("13900000002"), kNoRights));
        Part<QAction>(*mw, "N11")->trigger();
        QVERIFY(!SetParamFrm(*mw)->isVisible());
        QCOMPARE(fx->sink.texts(), QStringList{QStringLiteral("没有价格维护权限")});
        Part<QAction>(*mw, "N7")->trigger();
        QVERIFY(!SetParamFrm(*mw)->isVisible());
        QCOMPARE(fx->sink.texts().last(), QStringLiteral("没有员工管理权限"));

        fx->sink.clear();
        signIn(addStaff(QStringLiteral("13900000003"),
                        QString(kNoRights).replace(QStringLiteral("价格维护:0"), QStringLiteral("价格维护:1"))));
        Part<QAction>(*mw, "N11")->trigger();
        TSetParamFrm *set = SetParamFrm(*mw);
        QVERIFY(set->isVisible());
        QTRY_COMPARE(CellText(Part<QTableWidget>(*set, "sgHerbLst"), 0, HerbColName), QStringLiteral("桂枝"));
        QCOMPARE(set->windowTitle(), QStringLiteral("收费项目价格维护"));
        QVERIFY(!Part<QTabWidget>(*set, "pg")->isTabVisible(Part<QTabWidget>(*set, "pg")->indexOf(Part<QWidget>(*set, "tsPower"))));
        QVERIFY(fx->sink.texts().isEmpty());
    }

    void deleteAsksThenDisables()
    {
        signIn(owner);
        Part<QAction>(*mw, "N11")->trigger();
        TSetParamFrm *set = SetParamFrm(*mw);
        QTRY_COMPARE(CellText(Part<QTableWidget>(*set, "sgHerbLst"), 0, HerbColName), QStringLiteral("桂枝"));
        Part<QTableWidget>(*set, "sgHerbLst")->setCurrentCell(0, HerbColName);
        fx->question.answer = false;
        set->DeleteHerbClick();
        QCOMPARE(fx->question.asked.size(), 1);
        QCOMPARE(set->herbRows().size(), 1);
        fx->question.answer = true;
        set->DeleteHerbClick();
        QCOMPARE(set->herbRows().size(), 0);
        QCOMPARE(fx->rows(QStringLiteral("SELECT flag FROM tcm.herb_shop WHERE shopId = %1 AND Id = 1").arg(shop)),
                 QStringList{QStringLiteral("-1")});
    }

    void staffPageNeverShowsAPasswordAndFillsOnce()
    {
        signIn(owner);
        addStaff(QStringLiteral("13900000004"), kNoRights);
        Part<QAction>(*mw, "N7")->trigger();
        TSetParamFrm *set = SetParamFrm(*mw);
        QVERIFY(set->isVisible());
        QCOMPARE(set->windowTitle(), QStringLiteral("员工管理"));
        set->GetUser(QString::number(shop));
        set->GetUser(QString::number(shop));
        QStringList names;
        for (int r = 0; r < Part<QTableWidget>(*set, "sgUser")->rowCount(); ++r) {
            if (Part<QTableWidget>(*set, "sgUser")->item(r, 0))
                names.append(Part<QTableWidget>(*set, "sgUser")->item(r, 0)->text());
        }
        QCOMPARE(names, (QStringList{QStringLiteral("李医生"), QStringLiteral("王药师")}));

        set->sgUserClick(1);
        QVERIFY(set->editedUserId() > 0);
        QVERIFY(Part<QLineEdit>(*set, "edtPwd1")->text().isEmpty());
        QVERIFY(Part<QLineEdit>(*set, "edtTel1")->isReadOnly());
        QVERIFY(power(*set, 0)->isChecked());
        QVERIFY(!power(*set, 4)->isChecked());
        // The owner holds every right.
        set->sgUserClick(0);
        for (QCheckBox *c : powers(*set))
            QVERIFY(c->isChecked());
        click(Part<TPanel>(*set, "pnl21"));
        QCOMPARE(set->editedUserId(), 0);
        for (QCheckBox *c : powers(*set))
            QVERIFY(!c->isChecked());

        // A new account: password set, field cleared, stored as a hash.
        Part<QLineEdit>(*set, "edtName1")->setText(QStringLiteral("赵医生"));
        Part<QLineEdit>(*set, "edtTel1")->setText(QStringLiteral("13900000005"));
        Part<QLineEdit>(*set, "edtPwd1")->setText(QStringLiteral("Danshen-9"));
        power(*set, 4)->setChecked(true);
        click(Part<TPanel>(*set, "pnl1"));
        QCOMPARE(fx->sink.texts().last(), QStringLiteral("保存成功"));
        QVERIFY(Part<QLineEdit>(*set, "edtPwd1")->text().isEmpty());
        const QString stored = fx->rows(QStringLiteral("SELECT pwd FROM tcm.[user] WHERE userid = '13900000005'")).value(0);
        QVERIFY(IsPasswordHash(stored));
        QCOMPARE(fx->rows(QStringLiteral("SELECT power FROM tcm.[user] WHERE userid = '13900000005'")).value(0),
                 QString(kNoRights).replace(QStringLiteral("诊疗/理疗:1"), QStringLiteral("诊疗/理疗:0"))
                     .replace(QStringLiteral("价格维护:0"), QStringLiteral("价格维护:1")));
        for (int r = 0; r < Part<QTableWidget>(*set, "sgUser")->rowCount(); ++r) {
            for (int c = 0; c < Part<QTableWidget>(*set, "sgUser")->columnCount(); ++c) {
                if (Part<QTableWidget>(*set, "sgUser")->item(r, c))
                    QVERIFY(!Part<QTableWidget>(*set, "sgUser")->item(r, c)->text().contains(QStringLiteral("Danshen")));
            }
        }
        // The same mobile number again, as a new account.
        click(Part<TPanel>(*set, "pnl21"));
        Part<QLineEdit>(*set, "edtName1")->setText(QStringLiteral("钱医生"));
        Part<QLineEdit>(*set, "edtTel1")->setText(QStringLiteral("13900000005"));
        Part<QLineEdit>(*set, "edtPwd1")->setText(QStringLiteral("Danshen-9"));
        click(Part<TPanel>(*set, "pnl1"));
        QCOMPARE(fx->sink.texts().last(), QStringLiteral("手机号码重复"));
    }

    void passwordDialogChangesTheOwnAccountAndClearsItsFields()
    {
        signIn(owner);
        Part<QAction>(*mw, "N2")->trigger();
        TUptPwdFrm *pwd = UptPwdFrm(*mw);
        QVERIFY(pwd->isVisible());
        pwd->edtPwd_old->setText(QStringLiteral("wrong-pwd"));
        pwd->edtPwd_new->setText(QStringLiteral("Danshen-9"));
        pwd->edtPwd_new2->setText(QStringLiteral("Danshen-9"));
        click(pwd->pnlSave);
        QCOMPARE(fx->sink.texts().last(), QStringLiteral("旧密码不相符"));
        pwd->edtPwd_old->setText(QStringLiteral("Fuling-2024"));
        click(pwd->pnlSave);
        QCOMPARE(fx->sink.texts().last(), QStringLiteral("保存成功"));
        QVERIFY(pwd->edtPwd_old->text().isEmpty());
        QVERIFY(pwd->edtPwd_new->text().isEmpty());
        QVERIFY(pwd->edtPwd_new2->text().isEmpty());
    }

    // The new password is typed twice; two different texts change nothing.
    void passwordDialogWantsTheNewPasswordTwice()
    {
        signIn(owner);
        mw->show();
        Part<QAction>(*mw, "N2")->trigger();
        TUptPwdFrm *pwd = UptPwdFrm(*mw);
        QVERIFY(QTest::qWaitForWindowExposed(pwd));
        QVERIFY(pwd->edtPwd_new2->echoMode() == QLineEdit::Password);
        const QString before = fx->rows(QStringLiteral("SELECT pwd FROM tcm.[user] WHERE id = %1").arg(owner)).value(0);
        pwd->edtPwd_old->setText(QStringLiteral("Fuling-2024"));
        pwd->edtPwd_new->setText(QStringLiteral("Danshen-9"));
        pwd->edtPwd_new2->setText(QStringLiteral("Danshen-8"));
        PointerClick(pwd->pnlSave);
        QCOMPARE(fx->sink.texts().last(), QStringLiteral("两次输入的新密码不一致"));
        QCOMPARE(fx->rows(QStringLiteral("SELECT pwd FROM tcm.[user] WHERE id = %1").arg(owner)).value(0), before);
        pwd->edtPwd_new2->setText(QStringLiteral("Danshen-9"));
        PointerClick(pwd->pnlSave);
        QCOMPARE(fx->sink.texts().last(), QStringLiteral("保存成功"));
        QVERIFY(pwd->edtPwd_new2->text().isEmpty());
    }

    // A patent medicine entered in "添加新物品" can be prescribed at once (the
    // catalogue list in memory has it) and is found in the price page.
    void addedGoodsArePrescribableAndPriced()
    {
        LoaderKnowledgeLoads loads(*fx->db, *fx->cipher);
        fx->env.loads = &loads;
        signIn(owner);
        mw->show();
        QTRY_VERIFY(!Part<QTimer>(*mw, "tmr1")->isActive());
        QTRY_VERIFY(!mw->session().LstHerbPrice.empty());
        const auto has = [&](const char *name) {
            for (const TAliease &a : mw->session().LstHerbPrice) {
                if (a.name == name && a.classId == "2")
                    return true;
            }
            return false;
        };
        QVERIFY(!has("感冒灵颗粒"));
        Part<QAction>(*mw, "N11")->trigger();
        TSetParamFrm *set = SetParamFrm(*mw);
        QVERIFY(QTest::qWaitForWindowExposed(set));
        PointerClick(Part<TPanel>(*set, "pnlAddGoods"));
        auto *add = set->findChild<TAddGoodsFrm *>();
        QVERIFY(add && add->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(add));
        add->edtName->setText(QStringLiteral("感冒灵颗粒"));
        add->edtPrice->setText(QStringLiteral("12.50"));
        add->cbbUseUnit->setCurrentText(QStringLiteral("袋"));
        add->cbbClass->setCurrentText(QStringLiteral("成药"));
        PointerClick(add->pnlSave);
        QCOMPARE(fx->sink.texts().last(), QStringLiteral("保存成功"));
        QVERIFY(has("感冒灵颗粒"));
        // The price page lists it to be corrected.
        QCOMPARE(CellText(Part<QTableWidget>(*set, "sgHerbLst"), 0, HerbColName), QStringLiteral("感冒灵颗粒"));
        QCOMPARE(CellText(Part<QTableWidget>(*set, "sgHerbLst"), 0, HerbColPrice), QStringLiteral("12.50"));
        fx->env.loads = &fx->loads;
    }

    void signUpWindowSignsAClinicUp()
    {
        QWidget owner;
        ShowRegUnits(fx->env, &owner);
        auto *reg = owner.findChild<TRegUnitsFrm *>();
        QVERIFY(reg && reg->isVisible());
        reg->edtName->setText(QStringLiteral("济世堂"));
        reg->edtcon->setText(QStringLiteral("李"));
        click(reg->pnlLogin);
        QCOMPARE(fx->sink.messages.last().text, QStringLiteral("联系人没有填写"));
        QCOMPARE(fx->sink.messages.last().kind, MessageSink::Kind::Standard);
        reg->edtcon->setText(QStringLiteral("王医生"));
        reg->edtTel->setText(QStringLiteral("13900000009"));
        reg->edtPWD->setText(QStringLiteral("Gancao-12"));
        click(reg->pnlLogin);
        QCOMPARE(fx->sink.texts().last(), QStringLiteral("注册成功"));
        QVERIFY(reg->edtPWD->text().isEmpty());
        click(reg->pnlLogin);
        QCOMPARE(fx->sink.texts().last(), QStringLiteral("密码长度不能小于6位"));
    }
};

QTEST_MAIN(AdminWindowsTest)
#include "admin_windows_test.moc"
