#include "admin/ui/set_param_frm.h"

#include "admin/core/rights.h"
#include "admin/ui/add_goods_frm.h"
#include "admin/ui/admin_widgets.h"
#include "app/core/app_env.h"
#include "app/core/question_box.h"
#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/grids.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/tpanel.h"
#include "data/db/message_sink.h"
#include "data/backup/backup_state.h"
#include "data/db/set_ini.h"
#include "data/text/clinic_utils.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <iterator>
#include <utility>

namespace hs {

namespace {

constexpr int kStaffRows = 10;
constexpr int kPerRows = 5;

// The state column is chosen from its two texts, never typed.
class FlagDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->addItems({HerbFlagText(1), HerbFlagText(0)});
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QComboBox *>(editor)->setCurrentText(index.data().toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }
};

// Shows the hourglass while it lives.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

TSetParamFrm::TSetParamFrm(TMainWinFrm &mainWin)
    : TBaseFrm(&mainWin)
    , m_mainWin(mainWin)
{
    setObjectName(QStringLiteral("SetParamFrm"));
    setWindowModality(Qt::NonModal);
    setFixedSize(kWidth, kHeight);

    pg = new QTabWidget(pnlBaseCenter);
    pg->setObjectName(QStringLiteral("pg"));
    pg->setGeometry(10, 8, kWidth - 22, kHeight - kTitleHeight - 20);
    pg->setFont(fonts::uiFont(10));
    pg->setStyleSheet(QStringLiteral(
        "QTabWidget::pane { border: 0; background: %1; }"
        "QTabBar::tab { background: %2; color: %3; padding: 6px 20px; margin-right: 2px; }"
        "QTabBar::tab:selected { background: %4; }")
                          .arg(colors::dialog.name(), colors::btnRest.name(), colors::text.name(),
                               colors::highlight.name())
                      // The grids' "删除" menus in the dark look.
                      + DarkMenuStyle());
    buildHerbPage();
    buildOpePage();
    buildStaffPage();
    connect(pg, &QTabWidget::currentChanged, this, &TSetParamFrm::pgChange);
    // Beside the tabs, on every page.
    lblBackup = new QLabel(pnlBaseCenter);
    lblBackup->setObjectName(QStringLiteral("lblBackup"));
    lblBackup->setGeometry(kWidth - 560, 12, 540, 24);
    lblBackup->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblBackup->setFont(fonts::uiFont(9));
    QPalette dim = lblBackup->palette();
    dim.setColor(QPalette::WindowText, colors::dimText);
    lblBackup->setPalette(dim);

    tmr1 = new QTimer(this);
    tmr1->setSingleShot(true);
    tmr1->setInterval(10);
    connect(tmr1, &QTimer::timeout, this, &TSetParamFrm::tmr1Timer);
    m_mainWin.RegisterColWGrid(QStringLiteral("SetParamHerbLst"), sgHerbLst);

    // Each control answers to its own name (the window's tests find it so).
    const std::pair<QObject *, const char *> named[] = {
        { edtHerName, "edtHerName" }, { pnlAddGoods, "pnlAddGoods" }, { pnlHerbSave, "pnlHerbSave" },
        { pnlHerbRefresh, "pnlHerbRefresh" }, { sgHerbLst, "sgHerbLst" }, { sgOpe, "sgOpe" },
        { pnlOpeSave, "pnlOpeSave" }, { pnlOpeRefresh, "pnlOpeRefresh" }, { sgUser, "sgUser" },
        { edtTel1, "edtTel1" }, { edtPwd1, "edtPwd1" }, { edtName1, "edtName1" },
        { cbbGender1, "cbbGender1" }, { edtFee, "edtFee" }, { cbbRole, "cbbRole" }, { sgPer, "sgPer" },
        { pnl1, "pnl1" }, { pnl21, "pnl21" }, { tmr1, "tmr1" },
    };
    for (const auto &[control, name] : named)
        control->setObjectName(QLatin1String(name));
    for (size_t i = 0; i < std::size(chkPower); ++i)
        chkPower[i]->setObjectName(QStringLiteral("chkPower%1").arg(i));
}

void TSetParamFrm::buildHerbPage()
{
    tsHerbPriceSet = new QWidget;
    tsHerbPriceSet->setObjectName(QStringLiteral("tsHerbPriceSet"));
    pg->addTab(tsHerbPriceSet, QStringLiteral("中药价格维护"));
    const int w = pg->width();
    AdminLabel(tsHerbPriceSet, QStringLiteral("药名"), 10, 12, 40);
    edtHerName = AdminEdit(tsHerbPriceSet, "edtHerName", 50, 12, 240);
    edtHerName->setPlaceholderText(QStringLiteral("输入药名查询（含未启用）"));
    connect(edtHerName, &QLineEdit::textEdited, this, &TSetParamFrm::edtHerNameChange);
    pnlAddGoods = AdminButton(tsHerbPriceSet, "pnlAddGoods", QStringLiteral("添加新物品"),
                              w - 340, 10, 110);
    pnlHerbSave = AdminButton(tsHerbPriceSet, "pnlHerbSave", QStringLiteral("保存"), w - 220, 10);
    pnlHerbRefresh = AdminButton(tsHerbPriceSet, "pnlHerbRefresh", QStringLiteral("刷新"),
                                 w - 110, 10);
    pnlHerbRefresh->hide();
    connect(pnlAddGoods, &TPanel::clicked, this, &TSetParamFrm::pnlAddGoodsClick);
    connect(pnlHerbSave, &TPanel::clicked, this, &TSetParamFrm::pnlHerbSaveClick);
    connect(pnlHerbRefresh, &TPanel::clicked, this, &TSetParamFrm::GetHerb);

    sgHerbLst = AdminGrid(tsHerbPriceSet, "sgHerbLst",
                          {QString(), QStringLiteral("药名"), QStringLiteral("价格"),
                           QStringLiteral("库存"), QStringLiteral("单位"), QStringLiteral("参考剂量"),
                           QStringLiteral("规格"), QStringLiteral("使用状态")});
    sgHerbLst->setGeometry(10, 52, w - 20, pg->height() - 100);
    const int widths[HerbColCount] = {50, 200, 100, 100, 80, 100, 180, 110};
    for (int c = 0; c < HerbColCount; ++c)
        sgHerbLst->setColumnWidth(c, widths[c]);
    sgHerbLst->setItemDelegateForColumn(HerbColFlag, new FlagDelegate(sgHerbLst));
    auto *del = new QAction(QStringLiteral("删除"), sgHerbLst);
    sgHerbLst->setContextMenuPolicy(Qt::ActionsContextMenu);
    sgHerbLst->addAction(del);
    connect(del, &QAction::triggered, this, &TSetParamFrm::DeleteHerbClick);
    connect(sgHerbLst, &QTableWidget::cellChanged, this, &TSetParamFrm::sgHerbLstChanged);
}

void TSetParamFrm::buildOpePage()
{
    tsOpePriceSet = new QWidget;
    tsOpePriceSet->setObjectName(QStringLiteral("tsOpePriceSet"));
    pg->addTab(tsOpePriceSet, QStringLiteral("针灸价格维护"));
    sgOpe = AdminGrid(tsOpePriceSet, "sgOpe",
                      {QStringLiteral("序号"), QStringLiteral("穴位名"), QStringLiteral("价格")});
    sgOpe->setGeometry(10, 12, 520, pg->height() - 100);
    sgOpe->setColumnWidth(0, 70);
    sgOpe->setColumnWidth(1, 280);
    sgOpe->setColumnWidth(2, 140);
    connect(sgOpe, &QTableWidget::cellChanged, this, &TSetParamFrm::sgOpeChanged);
    AdminLabel(tsOpePriceSet, QStringLiteral("说明：每个穴位的价格相同"), 10, pg->height() - 80, 400);
    pnlOpeSave = AdminButton(tsOpePriceSet, "pnlOpeSave", QStringLiteral("保存"), 560, 12);
    pnlOpeRefresh = AdminButton(tsOpePriceSet, "pnlOpeRefresh", QStringLiteral("刷新"), 670, 12);
    pnlOpeRefresh->hide();
    connect(pnlOpeSave, &TPanel::clicked, this, &TSetParamFrm::pnlOpeSaveClick);
    connect(pnlOpeRefresh, &TPanel::clicked, this, &TSetParamFrm::GetOpe);
}

void TSetParamFrm::buildStaffPage()
{
    tsPower = new QWidget;
    tsPower->setObjectName(QStringLiteral("tsPower"));
    pg->addTab(tsPower, QStringLiteral("员工管理"));

    sgUser = AdminGrid(tsPower, "sgUser",
                       {QStringLiteral("姓名"), QStringLiteral("性别"), QString(),
                        QStringLiteral("手机"), QStringLiteral("地址")});
    sgUser->setGeometry(10, 12, 470, 300);
    sgUser->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgUser->setSelectionBehavior(QAbstractItemView::SelectRows);
    const int userWidths[] = {100, 50, 10, 120, 170};
    for (int c = 0; c < 5; ++c)
        sgUser->setColumnWidth(c, userWidths[c]);
    connect(sgUser, &QTableWidget::cellClicked, this, [this](int row, int) { sgUserClick(row); });

    AdminLabel(tsPower, QStringLiteral("分成比例设置"), 10, 322, 200);
    sgPer = AdminGrid(tsPower, "sgPer",
                      {QStringLiteral("范围1"), QStringLiteral("范围2"), QStringLiteral("比例(%)")});
    sgPer->setGeometry(10, 352, 470, 26 * (kPerRows + 1) + 4);
    for (int c = 0; c < 3; ++c)
        sgPer->setColumnWidth(c, 150);
    sgPer->setRowCount(kPerRows);

    const int x = 510;
    auto section = [this](const QString &text, int y) {
        QLabel *l = AdminLabel(tsPower, text, x, y, 300);
        SetTextColor(l, colors::highlight);
    };
    section(QStringLiteral("登陆信息"), 8);
    AdminLabel(tsPower, QStringLiteral("手机"), x, 40, 70);
    edtTel1 = AdminEdit(tsPower, "edtTel1", x + 70, 40, 170);
    AdminLabel(tsPower, QStringLiteral("登陆密码"), x, 76, 70);
    edtPwd1 = AdminEdit(tsPower, "edtPwd1", x + 70, 76, 170);
    edtPwd1->setEchoMode(QLineEdit::Password);

    section(QStringLiteral("基本信息"), 116);
    AdminLabel(tsPower, QStringLiteral("姓名"), x, 148, 70);
    edtName1 = AdminEdit(tsPower, "edtName1", x + 70, 148, 170);
    AdminLabel(tsPower, QStringLiteral("性别"), x + 260, 148, 40);
    cbbGender1 = AdminCombo(tsPower, "cbbGender1", {QStringLiteral("男"), QStringLiteral("女")},
                            x + 300, 148, 80);

    section(QStringLiteral("权限"), 188);
    const QStringList &captions = RightCaptions();
    for (int i = 0; i < 8; ++i) {
        chkPower[i] = AdminCheck(tsPower, captions[i], x + (i % 4) * 112, 218 + (i / 4) * 32, 110);
        chkPower[i]->setProperty("rightsBox", true);
    }

    AdminLabel(tsPower, QStringLiteral("挂号费"), x, 292, 70);
    edtFee = AdminEdit(tsPower, "edtFee", x + 70, 292, 100);
    edtFee->setText(QStringLiteral("0"));
    AdminLabel(tsPower, QStringLiteral("角色"), x + 200, 292, 50);
    cbbRole = AdminCombo(tsPower, "cbbRole",
                         {QStringLiteral("前台"), QStringLiteral("药房"), QStringLiteral("中医师"),
                          QStringLiteral("理疗师"), QStringLiteral("管理")},
                         x + 250, 292, 130);

    pnl1 = AdminButton(tsPower, "pnl1", QStringLiteral("保存"), x, 360);
    pnl21 = AdminButton(tsPower, "pnl21", QStringLiteral("清除"), x + 120, 360);
    connect(pnl1, &TPanel::clicked, this, &TSetParamFrm::pnl1Click);
    connect(pnl21, &TPanel::clicked, this, &TSetParamFrm::pnl21Click);
}

void TSetParamFrm::showEvent(QShowEvent *event)
{
    TBaseFrm::showEvent(event);
    FormShow();
}

void TSetParamFrm::FormShow()
{
    const SetIni ini(m_mainWin.env().dbDir());
    SetSgCol(ini.colWidths(QStringLiteral("SetParamHerbLst")), sgHerbLst);
    SetSgCol(ini.colWidths(QStringLiteral("SetParamUser")), sgUser);
    SetSgCol(ini.colWidths(QStringLiteral("SetParamPer")), sgPer);
    SetPnlRgn(this);
    lblBackup->setText(backupStatusText(m_mainWin.env().dbDir()));
    lblBackup->setToolTip(lblBackup->text());
}

bool TSetParamFrm::HasRight(const QString &caption)
{
    const QString why = ChkRight(*m_mainWin.env().db, m_mainWin.session().ShopId(), m_mainWin.session().UserId(), caption);
    if (why.isEmpty())
        return true;
    m_mainWin.ShowMessage(why);
    return false;
}

bool TSetParamFrm::OpenPriceMode()
{
    if (!HasRight(QString::fromUtf16(kRightPrice)))
        return false;
    setWindowTitle(QStringLiteral("收费项目价格维护"));
    pg->setTabVisible(pg->indexOf(tsHerbPriceSet), true);
    pg->setTabVisible(pg->indexOf(tsOpePriceSet), true);
    pg->setTabVisible(pg->indexOf(tsPower), false);
    pg->setCurrentWidget(tsHerbPriceSet);
    show();
    raise();
    activateWindow();
    tmr1->start();
    return true;
}

bool TSetParamFrm::OpenStaffMode()
{
    if (!HasRight(QString::fromUtf16(kRightStaff)))
        return false;
    setWindowTitle(QStringLiteral("员工管理"));
    pg->setTabVisible(pg->indexOf(tsPower), true);
    pg->setTabVisible(pg->indexOf(tsHerbPriceSet), false);
    pg->setTabVisible(pg->indexOf(tsOpePriceSet), false);
    pg->setCurrentWidget(tsPower);
    pnl21Click();
    show();
    raise();
    activateWindow();
    GetUser(m_mainWin.session().ShopId());
    return true;
}

void TSetParamFrm::tmr1Timer()
{
    GetHerb();
}

void TSetParamFrm::pgChange(int index)
{
    if (pg->widget(index) == tsOpePriceSet && CellText(sgOpe, 0, 1).isEmpty())
        GetOpe();
}

// ---- herb prices ----

void TSetParamFrm::GetHerb()
{
    ClearSg(sgHerbLst, 1);
    if (!hs::GetHerb(*m_mainWin.env().db, m_mainWin.session().ShopId(), &m_herbs)) {
        pnlHerbRefresh->show();
        pnlHerbRefresh->raise();
        return;
    }
    pnlHerbRefresh->hide();
    ShowHerbs();
}

void TSetParamFrm::edtHerNameChange()
{
    if (!edtHerName->hasFocus() || ChkChr(edtHerName->text()))
        return;
    ClearSg(sgHerbLst, 1);
    if (!SearchHerb(*m_mainWin.env().db, m_mainWin.session().ShopId(), edtHerName->text(), &m_herbs)) {
        pnlHerbRefresh->show();
        return;
    }
    ShowHerbs();
}

void TSetParamFrm::ShowHerbs()
{
    m_filling = true;
    ClearSg(sgHerbLst, int(m_herbs.size()) + 1);
    for (int r = 0; r < m_herbs.size(); ++r) {
        HerbRow &h = m_herbs[r];
        h.cells[HerbColNo] = h.loaded[HerbColNo] = QString::number(r + 1);
        for (int c = 0; c < HerbColCount; ++c) {
            const bool editable = c != HerbColNo && (c != HerbColStock || h.stockEditable());
            SetCell(sgHerbLst, r, c, h.cells[size_t(c)], editable);
            sgHerbLst->item(r, c)->setForeground(h.changed(c) ? colors::highlight : QColor(Qt::black));
        }
    }
    // The spare row at the end takes no input: new items come from "添加新物品".
    for (int c = 0; c < HerbColCount; ++c)
        SetCell(sgHerbLst, int(m_herbs.size()), c, QString(), false);
    m_filling = false;
}

void TSetParamFrm::sgHerbLstChanged(int row, int col)
{
    if (m_filling || row < 0 || row >= m_herbs.size() || col <= HerbColNo || col >= HerbColCount)
        return;
    HerbRow &h = m_herbs[row];
    h.cells[size_t(col)] = CellText(sgHerbLst, row, col);
    m_filling = true;
    sgHerbLst->item(row, col)->setForeground(h.changed(col) ? colors::highlight : QColor(Qt::black));
    m_filling = false;
}

void TSetParamFrm::pnlHerbSaveClick()
{
    if (!HasRight(QString::fromUtf16(kRightPrice)))
        return;
    const AdminOutcome r = SaveHerbs(*m_mainWin.env().db, m_mainWin.session().ShopId(), &m_herbs);
    // New prices reach the prescriptions at once.
    if (r.ok && !r.message.isEmpty())
        m_mainWin.ReloadCatalogue();
    if (!r.message.isEmpty())
        m_mainWin.ShowMessage(r.message);
    if (r.ok)
        ShowHerbs();
}

void TSetParamFrm::DeleteHerbClick()
{
    const int row = sgHerbLst->currentRow();
    if (row < 0 || row >= m_herbs.size() || m_herbs[row].Id.isEmpty())
        return;
    if (!HasRight(QString::fromUtf16(kRightPrice)))
        return;
    const HerbRow h = m_herbs[row];
    // Asked in the program's own box, as every question about the clinic's data.
    if (!m_mainWin.env().Confirm(
            QStringLiteral("确定删除“%1”吗？\n删除后不再列出，已开的处方不受影响。")
                .arg(h.loaded[HerbColName])))
        return;
    const AdminOutcome r = DisableHerb(*m_mainWin.env().db, m_mainWin.session().ShopId(), h.Id);
    if (!r.ok) {
        m_mainWin.ShowMessage(r.message);
        return;
    }
    m_herbs.removeAt(row);
    ShowHerbs();
}

void TSetParamFrm::pnlAddGoodsClick()
{
    if (!HasRight(QString::fromUtf16(kRightPrice)))
        return;
    if (!m_addGoods) {
        m_addGoods = new TAddGoodsFrm(m_mainWin, this);
        // The new item is listed at once, whatever its class, to be checked.
        connect(m_addGoods, &TAddGoodsFrm::goodsAdded, this, [this](const QString &name) {
            edtHerName->setText(name);
            ClearSg(sgHerbLst, 1);
            if (SearchHerb(*m_mainWin.env().db, m_mainWin.session().ShopId(), name, &m_herbs))
                ShowHerbs();
        });
    }
    m_addGoods->move(geometry().center() - m_addGoods->rect().center());
    m_addGoods->show();
    m_addGoods->raise();
}

// ---- treatment price ----

void TSetParamFrm::GetOpe()
{
    if (!hs::GetOpe(*m_mainWin.env().db, m_mainWin.session().ShopId(), &m_opes)) {
        pnlOpeRefresh->show();
        pnlOpeRefresh->raise();
        m_mainWin.ShowMessage(QStringLiteral("获取穴位数据失败"));
        return;
    }
    pnlOpeRefresh->hide();
    m_filling = true;
    ClearSg(sgOpe, int(m_opes.size()));
    for (int r = 0; r < m_opes.size(); ++r) {
        SetCell(sgOpe, r, 0, QString::number(r + 1), false);
        SetCell(sgOpe, r, 1, m_opes[r].name, false);
        SetCell(sgOpe, r, 2, m_opes[r].price);
    }
    m_filling = false;
}

void TSetParamFrm::sgOpeChanged(int row, int col)
{
    if (m_filling || col != 2 || row < 0 || row >= m_opes.size())
        return;
    // One price for every treatment: what is typed shows in every row.
    const QString text = CellText(sgOpe, row, col);
    m_filling = true;
    for (int r = 0; r < m_opes.size(); ++r) {
        m_opes[r].price = text;
        SetCell(sgOpe, r, 2, text);
    }
    m_filling = false;
}

void TSetParamFrm::pnlOpeSaveClick()
{
    if (!HasRight(QString::fromUtf16(kRightPrice)))
        return;
    AdminOutcome r;
    {
        BusyCursor busy;
        r = SaveOpe(*m_mainWin.env().db, m_mainWin.session().ShopId(), &m_opes);
    }
    if (!r.message.isEmpty())
        m_mainWin.ShowMessage(r.message);
}

// ---- staff ----

void TSetParamFrm::GetUser(const QString &shopid)
{
    QList<StaffRow> rows;
    if (!hs::GetUser(*m_mainWin.env().db, shopid, &rows))
        return;
    m_staff = rows;
    // Emptied first: a row left over from an earlier fill must never be picked.
    ClearSg(sgUser, qMax(kStaffRows, int(m_staff.size())));
    for (int r = 0; r < m_staff.size(); ++r) {
        const StaffRow &s = m_staff[r];
        SetCell(sgUser, r, 0, s.name, false);
        SetCell(sgUser, r, 1, s.gender, false);
        SetCell(sgUser, r, 3, s.userid, false);
        SetCell(sgUser, r, 4, s.address, false);
    }
}

void TSetParamFrm::sgUserClick(int row)
{
    if (row < 0 || row >= m_staff.size() || m_staff[row].name.isEmpty())
        return;
    const StaffRow &s = m_staff[row];
    for (QCheckBox *c : chkPower)
        c->setChecked(false);
    edtName1->setText(s.name);
    m_editId = s.id.toInt();
    edtName1->setProperty("tag", m_editId);
    cbbGender1->setCurrentText(s.gender);
    edtTel1->setText(s.userid);
    edtTel1->setReadOnly(true);
    // A password is set here, never shown.
    edtPwd1->clear();
    edtPwd1->setPlaceholderText(QStringLiteral("不修改请留空"));
    edtFee->setText(s.fee);
    cbbRole->setCurrentText(s.role);
    for (const RightFlag &f : ParsePower(s.power)) {
        for (QCheckBox *c : chkPower) {
            if (c->text() == f.caption)
                c->setChecked(f.on);
        }
    }
    if (s.owner) {
        for (QCheckBox *c : chkPower)
            c->setChecked(true);
    }
    sgPer->clearContents();
    sgPer->setRowCount(kPerRows);
    const QList<PerRow> per = ParsePer(s.per);
    for (int r = 0; r < per.size() && r < kPerRows; ++r) {
        SetCell(sgPer, r, 0, per[r].from);
        SetCell(sgPer, r, 1, per[r].to);
        SetCell(sgPer, r, 2, per[r].percent);
    }
}

void TSetParamFrm::pnl21Click()
{
    edtName1->clear();
    edtTel1->clear();
    edtTel1->setReadOnly(false);
    edtPwd1->clear();
    edtPwd1->setPlaceholderText(QString());
    m_editId = 0;
    edtName1->setProperty("tag", 0);
    for (QCheckBox *c : chkPower)
        c->setChecked(false);
}

void TSetParamFrm::pnl1Click()
{
    if (!HasRight(QString::fromUtf16(kRightStaff)))
        return;
    StaffInput in;
    in.editId = m_editId;
    in.name = edtName1->text();
    in.gender = cbbGender1->currentText();
    in.tel = edtTel1->text();
    in.pwd = edtPwd1->text();
    in.fee = edtFee->text();
    in.role = cbbRole->currentText();
    in.editorId = m_mainWin.session().UserId();
    QList<RightFlag> flags;
    for (QCheckBox *c : chkPower)
        flags.append({c->text(), c->isChecked()});
    in.power = PowerText(flags);
    for (int r = 0; r < sgPer->rowCount(); ++r)
        in.per.append({CellText(sgPer, r, 0).trimmed(), CellText(sgPer, r, 1).trimmed(),
                       CellText(sgPer, r, 2).trimmed()});
    AdminOutcome r;
    {
        BusyCursor busy;
        r = SaveStaff(*m_mainWin.env().db, m_mainWin.session().ShopId(), m_mainWin.session().ShopName(), in);
    }
    m_mainWin.ShowMessage(r.message);
    if (r.ok) {
        edtPwd1->clear();
        GetUser(m_mainWin.session().ShopId());
    }
}

} // namespace hs
