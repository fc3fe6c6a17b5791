#include "rx/ui/ope_mfrm.h"

#include "app/ui/chrome.h"
#include "app/ui/dark_sheet.h"
#include "app/ui/colors.h"
#include "app/ui/tpanel.h"
#include "rx/core/catalogue.h"
#include "rx/core/herb_list.h"
#include "rx/core/rx_context.h"
#include "rx/ui/herb_mod_fra.h"
#include "rx/ui/rx_widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>

namespace hs {

using namespace rx;

TOpe_MFrm::TOpe_MFrm(RxContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_order(ctx.catalogue)
{

    FillBackground(this, colors::region);
    sb = new QScrollArea(this);
    sb->setFrameShape(QFrame::NoFrame);
    m_box = new QWidget;
    FillBackground(m_box, colors::region);
    sb->setWidget(m_box);
    FillBackground(sb->viewport(), colors::region);
    pm = new QMenu(this);
    pm->setStyleSheet(DarkWidgetSheet());
    N1 = pm->addAction(QStringLiteral("全部删除"));
    connect(N1, &QAction::triggered, this, &TOpe_MFrm::Clear);

    for (int i = 0; i < OpeOrder::kLines; ++i) {
        auto *line = new THerbModFra(m_box);
        line->index = i;
        line->setObjectName(QStringLiteral("AcuMod%1").arg(i + 1));
        line->lblUnit->setCaption(QStringLiteral("次"));
        line->edtName->setPlaceholderText(QString());
        line->edtDosage->setPlaceholderText(QString());
        line->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(line, &QWidget::customContextMenuRequested, this,
                [this, line](const QPoint &p) { pm->popup(line->mapToGlobal(p)); });
        connect(line, &THerbModFra::nameKey, this, &TOpe_MFrm::OpenSearch);
        connect(line, &THerbModFra::nameNavKey, this, [this](THerbModFra *, int key) {
            if (key == Qt::Key_Escape)
                pnlCloseSearchClick();
            else
                FocusList(lstOpe);
        });
        connect(line, &THerbModFra::nameEdited, this, [this](THerbModFra *l, const QString &t) {
            m_order.SetName(l->index, t);
            Refresh();
        });
        connect(line, &THerbModFra::dosageEdited, this, [this](THerbModFra *l, const QString &t) {
            m_order.SetCount(l->index, t, l->edtDosage->hasFocus());
            Refresh();
        });
        connect(line, &THerbModFra::delClicked, this, [this](THerbModFra *l) {
            m_order.SetName(l->index, {});
            Refresh();
        });
        arrAcu[static_cast<size_t>(i)] = line;
    }

    pnlUseway = new TPanel(this);
    pnlUseway->setColor(colors::region);
    auto *title = new QLabel(QStringLiteral("针灸操作方法"), pnlUseway);
    title->setGeometry(10, 0, 200, 24);
    SetTextColor(title, colors::text);
    mmoUseway = new QPlainTextEdit(pnlUseway);
    mmoUseway->setObjectName(QStringLiteral("mmoUseway"));
    connect(mmoUseway, &QPlainTextEdit::textChanged, this, [this] {
        if (m_refreshing)
            return;
        m_order.method = mmoUseway->toPlainText();
    });
    pnlUseway->hide();

    pnlBar = new TPanel(this);
    pnlBar->setColor(colors::region);
    lblFee = new QLabel(QStringLiteral("￥"), pnlBar);
    SetTextColor(lblFee, colors::text);
    lblPrice = new QLabel(QStringLiteral("0"), pnlBar);
    lblPrice->setObjectName(QStringLiteral("lblPrice"));
    lblPrice->setAlignment(Qt::AlignCenter);
    lblPrice->setStyleSheet(QStringLiteral("QLabel{border:1px solid rgb(201,203,205);"
                                           "border-radius:5px;color:white;}"));
    chk1 = new QCheckBox(QStringLiteral("针灸时各穴位数量相同"), pnlBar);
    chk1->setStyleSheet(QStringLiteral("QCheckBox{color:white;}"));
    connect(chk1, &QCheckBox::toggled, this, [this](bool on) { m_order.sameCount = on; });

    pnlSearch = new TPanel(this);
    pnlSearch->setStyleSheet(DarkWidgetSheet()); // the search pop-up in the dark look
    pnlSearch->setColor(colors::border);
    pnlSearch->resize(400, 200);
    edtSearch = new QLineEdit(pnlSearch);
    edtSearch->setGeometry(1, 1, 350, 28);
    pnlCloseSearch = new TPanel(pnlSearch, QStringLiteral("关闭"));
    pnlCloseSearch->setGeometry(351, 1, 48, 28);
    MakeBtnPanel(pnlCloseSearch);
    pnlCloseSearch->setFontColor(colors::text);
    lstOpe = new QListWidget(pnlSearch);
    lstOpe->setGeometry(1, 30, 398, 169);
    pnlSearch->hide();
    connect(edtSearch, &QLineEdit::textChanged, this, &TOpe_MFrm::SearchOpe);
    connect(pnlCloseSearch, &TPanel::clicked, this, &TOpe_MFrm::pnlCloseSearchClick);
    connect(lstOpe, &QListWidget::itemDoubleClicked, this, [this] { lstOpeChoose(); });
    edtSearch->installEventFilter(this);
    lstOpe->installEventFilter(this);
}

void TOpe_MFrm::Init(bool sameCount)
{
    chk1->setChecked(sameCount);
    m_order.sameCount = sameCount;
    for (THerbModFra *l : arrAcu)
        l->init();
    Clear();
}

void TOpe_MFrm::Clear()
{
    m_order.Clear();
    m_marked = -1;
    pnlSearch->hide();
    lstOpe->clear();
    Refresh();
}

void TOpe_MFrm::resizeEvent(QResizeEvent *)
{
    const int barH = 44;
    const int wayH = pnlUseway->isVisible() ? 90 : 0;
    pnlBar->setGeometry(0, height() - barH, width(), barH);
    pnlUseway->setGeometry(0, height() - barH - wayH, width(), wayH);
    mmoUseway->setGeometry(10, 24, width() - 20, std::max(0, wayH - 28));
    sb->setGeometry(0, 0, width(), height() - barH - wayH);
    lblPrice->setGeometry(width() - 110, 8, 100, 28);
    lblFee->setGeometry(lblPrice->x() - 20, 8, 18, 28);
    chk1->setGeometry(10, 8, 240, 28);
}

void TOpe_MFrm::Refresh()
{
    m_refreshing = true;
    int shown = 0;
    for (THerbModFra *l : arrAcu) {
        const OpeLine &o = m_order.line(l->index);
        l->setVisible(o.shown);
        l->SetTexts(o.name, o.count);
        l->SetMarked(l->index == m_marked);
        const QString tip = o.unlisted ? UnlistedText(o.name)
                            : o.missing  ? QStringLiteral("本诊所目录中没有此项目，按原记录保留")
                                         : QString();
        l->SetFinding(tip.isEmpty() ? 0 : 2, tip, {});
        if (!o.shown)
            continue;
        l->move(10 + (shown % 4) * (THerbModFra::kWidth + 10),
                10 + (shown / 4) * (THerbModFra::kHeight + 10));
        ++shown;
    }
    // Line 1 of an empty order shows what belongs there.
    arrAcu[0]->edtName->setPlaceholderText(m_order.ItemCount() == 0 ? QStringLiteral("穴位名") : QString());
    arrAcu[0]->edtDosage->setPlaceholderText(m_order.ItemCount() == 0 ? QStringLiteral("次数") : QString());
    m_box->resize(10 + 4 * (THerbModFra::kWidth + 10), 10 + ((shown + 3) / 4) * (THerbModFra::kHeight + 10));
    if (mmoUseway->toPlainText() != m_order.method)
        mmoUseway->setPlainText(m_order.method);
    const bool way = !m_order.method.isEmpty();
    if (way != pnlUseway->isVisible()) {
        pnlUseway->setVisible(way);
        resizeEvent(nullptr);
    }
    m_refreshing = false;
    CalaFee();
}

Money TOpe_MFrm::CalaFee()
{
    const Money fee = m_order.CalaFee();
    lblPrice->setText(fee.YuanText());
    emit changed();
    return fee;
}

QString TOpe_MFrm::GetSQL1(const QString &number) const
{
    return m_order.GetSQL1(number);
}

void TOpe_MFrm::SetOpe(const QString &record)
{
    const QStringList missing = m_order.SetOpe(record, GetAcuName);
    Refresh();
    if (!missing.isEmpty())
        m_ctx.Message(QStringLiteral("以下治疗项目已不在本诊所目录中，已按原记录保留：")
                      + missing.join(QStringLiteral("、")));
}

QString TOpe_MFrm::UnlistedText(const QString &name)
{
    return QStringLiteral("本诊所目录中没有【%1】，未计价；请在价格维护中添加后再收费").arg(name);
}

void TOpe_MFrm::AddSet(const QList<OpeItem> &items, const QString &method)
{
    const QStringList notAdded = m_order.AddItems(items);
    if (!method.isEmpty())
        m_order.method = method;
    Refresh();
    QStringList messages;
    if (!notAdded.isEmpty())
        messages << QStringLiteral("治疗单最多24项，以下项目未能加入：") + notAdded.join(QStringLiteral("、"));
    // Said at once, not left as a silent price of 0.
    QStringList unlisted;
    for (int i = 0; i < OpeOrder::kLines; ++i) {
        const OpeLine &l = m_order.line(i);
        if (l.counted() && l.unlisted)
            unlisted << l.name;
    }
    if (!unlisted.isEmpty())
        messages << QStringLiteral("以下项目不在本诊所目录中，未计价：") + unlisted.join(QStringLiteral("、"))
                        + QStringLiteral("。请在价格维护中添加后再收费。");
    if (!messages.isEmpty())
        m_ctx.Message(messages.join(QLatin1Char('\n')));
}

void TOpe_MFrm::OpenSearch(THerbModFra *line, const QString &typed)
{
    m_marked = m_order.line(line->index).counted() ? line->index : -1;
    const QPoint at = line->mapTo(this, QPoint(0, line->height()));
    pnlSearch->move(std::min(at.x(), std::max(0, width() - pnlSearch->width())),
                    std::min(at.y(), std::max(0, height() - pnlSearch->height())));
    pnlSearch->show();
    pnlSearch->raise();
    edtSearch->setText(typed);
    edtSearch->setFocus();
    Refresh();
}

void TOpe_MFrm::SearchOpe(const QString &text)
{
    lstOpe->clear();
    for (const TAliease *a : SearchTreatments(m_ctx.catalogue, text))
        AddListItem(lstOpe, qs(a->name), kTreatmentClass, qs(a->id));
}

void TOpe_MFrm::lstOpeChoose()
{
    const QListWidgetItem *item = lstOpe->currentItem();
    const TAliease *a = item ? FindItem(m_ctx.catalogue, ItemId(item), kTreatmentClass) : nullptr;
    if (!a)
        return;
    // Typing over a treatment replaces it: the marked line is freed first.
    if (m_marked >= 0)
        m_order.SetName(m_marked, {});
    m_marked = -1;
    if (!a->ids.empty()) {
        AddSet(ParseOpeItems(qs(a->ids)), qs(a->useway));
    } else if (!m_order.AddItem(*a)) {
        m_ctx.Message(m_order.chk(qs(a->id)) ? qs(a->name) + QStringLiteral("已在治疗单中")
                                             : QStringLiteral("治疗单最多24项"));
    }
    pnlCloseSearchClick();
    Refresh();
}

void TOpe_MFrm::pnlCloseSearchClick()
{
    pnlSearch->hide();
    lstOpe->clear();
    if (m_marked >= 0) {
        m_marked = -1;
        Refresh();
    }
}

bool TOpe_MFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (HandleSearchKey(watched, event, edtSearch, lstOpe, [this] { pnlCloseSearchClick(); },
                        [this] { lstOpeChoose(); }))
        return true;
    return QWidget::eventFilter(watched, event);
}

} // namespace hs
