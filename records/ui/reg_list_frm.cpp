#include "records/ui/reg_list_frm.h"

#include "app/core/app_env.h"
#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/tpanel.h"
#include "data/text/clock.h"
#include "records/ui/pat_mod_fra.h"
#include "records/ui/records_env.h"
#include "records/ui/reg_add_frm.h"

#include <QApplication>
#include <QDateEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace hs {

namespace {

const QString kTelPlaceholder = QStringLiteral("手机尾号后4位查询");
constexpr int kTopBar = 56; // date picker and buttons
constexpr int kHeadHeight = 30;

} // namespace

TRegListFrm::TRegListFrm(TMainWinFrm &mw, QWidget *parent)
    : TBaseFrm(parent)
    , m_mw(mw)
{
    setObjectName(QStringLiteral("TRegListFrm"));
    setWindowTitle(QStringLiteral("就诊记录"));
    QWidget *c = pnlBaseCenter;

    dp1 = new QDateEdit(c);
    dp1->setObjectName(QStringLiteral("dp1"));
    dp2 = new QDateEdit(c);
    dp2->setObjectName(QStringLiteral("dp2"));
    for (QDateEdit *dp : { dp1, dp2 }) {
        dp->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
        dp->setCalendarPopup(true);
        dp->setFont(fonts::uiFont(12));
        SetDarkLook(dp);
    }
    lblTo = new QLabel(QStringLiteral("至"), c);
    lblTo->setAlignment(Qt::AlignCenter);
    lblTo->setFont(fonts::uiFont(12));
    SetTextColor(lblTo, colors::text);
    // The first day never after the last: moving one moves the other along.
    connect(dp1, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        if (dp2->date() < d)
            dp2->setDate(d);
    });
    connect(dp2, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        if (dp1->date() > d)
            dp1->setDate(d);
    });
    pnlSearch = new TPanel(c, QStringLiteral("查 询"));
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    pnlDJ = new TPanel(c, QStringLiteral("+  登 记"));
    pnlDJ->setObjectName(QStringLiteral("pnlDJ"));
    for (TPanel *p : { pnlSearch, pnlDJ }) {
        p->setPointSize(12);
        MakeBtnPanel(p);
    }
    edtTel = new QLineEdit(c);
    edtTel->setObjectName(QStringLiteral("edtTel"));
    edtTel->setPlaceholderText(kTelPlaceholder);
    edtTel->setFont(fonts::uiFont(12));
    edtTel->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: none; "
                                         "padding-left: 6px; }")
                              .arg(colors::patBox.name(), colors::text.name()));
    edtTel->installEventFilter(this);

    const char *heads[]
        = { "姓名", "性别 ", "年龄", "电话", "诊断/辩证", "费用(合计:0)", "就诊次数", "就诊日期" };
    for (const char *h : heads) {
        auto *l = new QLabel(QString::fromUtf8(h), c);
        l->setFont(fonts::uiFont(12));
        SetTextColor(l, colors::dimText);
        m_heads.append(l);
    }
    lblFeeHead = m_heads.at(5);
    lblFeeHead->setObjectName(QStringLiteral("lblFeeHead"));

    sb = new QScrollArea(c);
    sb->setObjectName(QStringLiteral("sb"));
    sb->setFrameShape(QFrame::NoFrame);
    sb->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sb->verticalScrollBar()->setSingleStep(56);
    m_rows = new QWidget;
    FillBackground(m_rows, colors::region);
    sb->setWidget(m_rows);
    FillBackground(sb->viewport(), colors::region);
    for (int i = 0; i < kVisitListRows; ++i) {
        auto *f = new TPatModFra(m_rows);
        f->setObjectName(QStringLiteral("PatModFra%1").arg(i + 1));
        connect(f, &TPatModFra::lblZLClick, this, &TRegListFrm::lblZLClick);
        connect(f, &TPatModFra::lblClinicTimesClick, this, &TRegListFrm::lblClinicTimesClick);
        ArrTPatMod[i] = f;
    }

    pnlLoadData = new TPanel(c, QStringLiteral("   正在初始化数据..."));
    pnlLoadData->setObjectName(QStringLiteral("pnlLoadData"));
    pnlLoadData->setColor(colors::busy);
    pnlLoadData->setFontColor(colors::text);
    pnlLoadData->hide();

    tmr1 = new QTimer(this);
    tmr1->setSingleShot(true);
    tmr1->setInterval(1);
    connect(tmr1, &QTimer::timeout, this, &TRegListFrm::tmr1Timer);

    connect(pnlSearch, &TPanel::clicked, this, &TRegListFrm::pnlSearchClick);
    connect(pnlDJ, &TPanel::clicked, this, &TRegListFrm::pnlDJClick);
    connect(edtTel, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!text.trimmed().isEmpty())
            GetRegList(text.trimmed());
    });
    setClientSize(1040, 640);
    Init();
}

void TRegListFrm::Init()
{
    const QDate today = m_mw.env().clock->today();
    // The program's records begin in 2025; a clock before that still shows its day.
    for (QDateEdit *dp : { dp1, dp2 }) {
        dp->setMinimumDate(qMin(QDate(2025, 1, 1), QDate(today.year(), 1, 1)));
        dp->setDate(today);
    }
    Layout();
}

void TRegListFrm::Layout()
{
    const int w = pnlBaseCenter->width();
    dp1->setGeometry(20, 12, 150, 32);
    lblTo->setGeometry(dp1->geometry().right() + 1, 12, 30, 32);
    dp2->setGeometry(lblTo->geometry().right() + 1, 12, 150, 32);
    pnlSearch->setGeometry(dp2->geometry().right() + 11, 12, 90, 32);
    pnlDJ->setGeometry(pnlSearch->geometry().right() + 11, 12, 110, 32);
    edtTel->setGeometry(w - 20 - 240, 12, 240, 32);
    for (TPanel *p : { pnlSearch, pnlDJ })
        SetPnlRgn(p);
    SetEdtRgn(edtTel);
    const int xs[] = { 10, 85, 140, 200, 340, 540, 670, 765 };
    const int rowLeft = 20;
    for (int i = 0; i < m_heads.size(); ++i) {
        const int next = i + 1 < m_heads.size() ? xs[i + 1] : 885;
        m_heads.at(i)->setGeometry(rowLeft + xs[i], kTopBar, next - xs[i], kHeadHeight);
    }
    sb->setGeometry(0, kTopBar + kHeadHeight, w, pnlBaseCenter->height() - kTopBar - kHeadHeight);
    pnlLoadData->setGeometry((w - 260) / 2, 160, 260, 40);
    LayoutRows();
    for (TPatModFra *f : ArrTPatMod)
        f->Init();
}

void TRegListFrm::LayoutRows()
{
    const int width = sb->viewport()->width();
    int top = 10;
    for (TPatModFra *f : ArrTPatMod) {
        f->setGeometry(20, top, width - 40, TPatModFra::kHeight);
        if (!f->isHidden())
            top += TPatModFra::kHeight + 5;
    }
    m_rows->resize(width, top + 5);
}

void TRegListFrm::resizeEvent(QResizeEvent *event)
{
    TBaseFrm::resizeEvent(event);
    if (sb)
        Layout();
}

void TRegListFrm::tmr1Timer()
{
    tmr1->stop();
    Init();
    edtTel->clear();
    pnlLoadData->show();
    pnlLoadData->raise();
    pnlLoadData->repaint();
    GetRegList(QString());
    edtTel->setFocus();
    pnlLoadData->hide();
}

void TRegListFrm::ClearRegList()
{
    for (TPatModFra *f : ArrTPatMod)
        f->Clear();
    LayoutRows();
}

int TRegListFrm::shownRows() const
{
    int n = 0;
    for (const TPatModFra *f : ArrTPatMod)
        n += f->isHidden() ? 0 : 1;
    return n;
}

void TRegListFrm::GetRegList(const QString &name)
{
    // Reloading the list leaves the consultation alone: only opening a row
    // replaces what the main window shows.
    ClearRegList();
    if (VisitSearchKindOf(name) == VisitSearchKind::Nothing)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto result
        = hs::GetRegList(RecordsContextOf(m_mw), { dp1->date(), name, {}, dp2->date() });
    QApplication::restoreOverrideCursor();
    if (!result) {
        lblFeeHead->setText(FeeHeading(Money()));
        return;
    }
    const QDate today = m_mw.env().clock->today();
    for (int i = 0; i < result->rows.size() && i < kVisitListRows; ++i) {
        ArrTPatMod[i]->SetRow(result->rows.at(i), today);
        ArrTPatMod[i]->show();
    }
    LayoutRows();
    lblFeeHead->setText(FeeHeading(result->total));
}

void TRegListFrm::GetCurr(const QString &outpatNum)
{
    TPatModFra *found = nullptr;
    for (TPatModFra *f : ArrTPatMod) {
        const bool match = !f->isHidden() && f->row().OutpatNum == outpatNum;
        f->SetCurrent(match);
        if (match)
            found = f;
    }
    if (found) {
        sb->ensureWidgetVisible(found);
        OpenRow(found, true);
        return;
    }
    // Not among the rows shown (a busy day): open it all the same.
    const auto one
        = hs::GetRegList(RecordsContextOf(m_mw), { dp1->date(), {}, outpatNum, dp2->date() });
    if (one && !one->rows.isEmpty()) {
        emit openVisitRequested(one->rows.first(), true);
        close();
    }
}

void TRegListFrm::lblZLClick(TPatModFra *row)
{
    if (!CanOpenForTreatment(row->row(), m_mw.session().UserId())) {
        m_mw.ShowMessage(QStringLiteral("只能打开本人登记的就诊"));
        return;
    }
    OpenRow(row, false);
}

void TRegListFrm::OpenRow(TPatModFra *row, bool registered)
{
    for (TPatModFra *f : ArrTPatMod)
        f->SetCurrent(f == row);
    emit openVisitRequested(row->row(), registered);
    close();
}

void TRegListFrm::lblClinicTimesClick(TPatModFra *row)
{
    emit historyRequested(row->row());
}

void TRegListFrm::pnlSearchClick()
{
    edtTel->clear();
    GetRegList(QString());
}

void TRegListFrm::pnlDJClick()
{
    edtTel->clear();
    if (!m_regAdd) {
        m_regAdd = new TRegAddFrm(m_mw, this);
        connect(m_regAdd, &TRegAddFrm::registered, this, [this](const RegResult &r) {
            dp1->setDate(m_mw.env().clock->today());
            dp2->setDate(m_mw.env().clock->today());
            GetRegList(QString());
            GetCurr(r.outpatNum);
        });
    }
    m_regAdd->Init();
    m_regAdd->move(geometry().center() - m_regAdd->rect().center());
    m_regAdd->show();
    m_regAdd->raise();
    dp1->setDate(m_mw.env().clock->today());
    dp2->setDate(m_mw.env().clock->today());
}

void TRegListFrm::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = sb->verticalScrollBar();
    bar->setValue(
        bar->value() + (event->angleDelta().y() < 0 ? bar->singleStep() : -bar->singleStep()));
    event->accept();
}

bool TRegListFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtTel && event->type() == QEvent::Enter) {
        if (!edtTel->hasFocus()) {
            edtTel->end(false);
            edtTel->setFocus();
        }
    }
    return TBaseFrm::eventFilter(watched, event);
}

} // namespace hs
