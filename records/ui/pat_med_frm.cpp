#include "records/ui/pat_med_frm.h"

#include "app/core/app_env.h"
#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"
#include "data/text/clock.h"
#include "records/core/med_record_text.h"
#include "records/ui/med_mod_fra.h"
#include "records/ui/records_env.h"

#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>

namespace hs {

namespace {

constexpr int kClientWidth = 960;
constexpr int kClientHeight = 640;
constexpr int kLeftWidth = 330;

} // namespace

TPatMedFrm::TPatMedFrm(TMainWinFrm &mw, QWidget *parent)
    : TBaseFrm(parent)
    , m_mw(mw)
{
    setObjectName(QStringLiteral("TPatMedFrm"));
    setWindowTitle(QStringLiteral("处方记录"));
    setClientSize(kClientWidth, kClientHeight + kTitleHeight);
    QWidget *c = pnlBaseCenter;

    lblYearCaption = new QLabel(QStringLiteral("年份："), c);
    lblYear1 = new TClickLabel(c, QStringLiteral("今年"));
    lblYear1->setObjectName(QStringLiteral("lblYear1"));
    lblYear2 = new TClickLabel(c);
    lblYear2->setObjectName(QStringLiteral("lblYear2"));
    for (QLabel *l :
        { lblYearCaption, static_cast<QLabel *>(lblYear1), static_cast<QLabel *>(lblYear2) }) {
        l->setFont(fonts::uiFont(12));
        l->setAlignment(Qt::AlignCenter);
        SetTextColor(l, colors::text);
    }
    for (TClickLabel *l : { lblYear1, lblYear2 }) {
        l->setCursor(Qt::PointingHandCursor);
        connect(l, &TClickLabel::mouseEntered, this, [l] {
            FillBackground(l, colors::tabHover);
            SetTextColor(l, Qt::black);
        });
        connect(l, &TClickLabel::mouseLeft, this, [l] {
            l->setAutoFillBackground(false);
            SetTextColor(l, colors::text);
        });
    }
    connect(lblYear1, &TClickLabel::clicked, this, [this] {
        MoveUnderline(lblYear1);
        GetMedLst(0);
    });
    connect(lblYear2, &TClickLabel::clicked, this, [this] {
        MoveUnderline(lblYear2);
        GetMedLst(lblYear2->text().toInt());
    });
    pnlCurr = new TPanel(c);
    pnlCurr->setObjectName(QStringLiteral("pnlCurr"));
    pnlCurr->setColor(colors::highlight);

    sbCards = new QScrollArea(c);
    sbCards->setFrameShape(QFrame::NoFrame);
    sbCards->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *cards = new QWidget;
    FillBackground(cards, colors::dialog);
    FillBackground(sbCards->viewport(), colors::dialog);
    sbCards->setWidget(cards);
    for (int i = 0; i < kCards; ++i) {
        arrMed[i] = new TMedModFra(cards);
        arrMed[i]->setObjectName(QStringLiteral("MedModFra%1").arg(i));
        connect(arrMed[i], &TMedModFra::pnlViewClick, this, &TPatMedFrm::ChooseCard);
    }

    edtMed = new QTextEdit(c);
    edtMed->setObjectName(QStringLiteral("edtMed"));
    edtMed->setReadOnly(true);
    edtMed->setFont(fonts::uiFont(12));
    edtMed->setStyleSheet(QStringLiteral("QTextEdit { background: white; color: black; }"));

    auto *caption = new QLabel(QStringLiteral("客户回访结果："), c);
    caption->setObjectName(QStringLiteral("lblReturn"));
    caption->setFont(fonts::uiFont(12));
    SetTextColor(caption, colors::text);
    auto *group = new QButtonGroup(this);
    group->setExclusive(false); // a click into edtOther clears the first four
    const QStringList choices = ReturnPhoneChoices();
    QRadioButton **buttons[] = { &rb1, &rb2, &rb3, &rb4, &rb5 };
    for (int i = 0; i < 5; ++i) {
        auto *b = new QRadioButton(i < 4 ? choices.at(i) : QStringLiteral("其他"), c);
        b->setObjectName(QStringLiteral("rb%1").arg(i + 1));
        b->setFont(fonts::uiFont(11));
        // The indicator must read on the dark panel too.
        b->setStyleSheet(QStringLiteral(
            "QRadioButton { color: white; }"
            "QRadioButton::indicator { width: 10px; height: 10px; border-radius: 7px; "
            "border: 2px solid white; background: transparent; }"
            "QRadioButton::indicator:checked { background: %1; }")
                             .arg(colors::highlight.name()));
        b->setAutoExclusive(false);
        *buttons[i] = b;
        connect(b, &QRadioButton::clicked, this, [this, b](bool on) {
            if (!on) {
                b->setChecked(true);
                return;
            }
            for (QRadioButton *o : { rb1, rb2, rb3, rb4, rb5 }) {
                if (o != b)
                    o->setChecked(false);
            }
            edtOther->setEnabled(b == rb5);
        });
    }
    edtOther = new QLineEdit(c);
    edtOther->setObjectName(QStringLiteral("edtOther"));
    edtOther->setFont(fonts::uiFont(11));
    edtOther->setMaxLength(60);
    edtOther->setEnabled(false);
    pnlImportMed = new TPanel(c, QStringLiteral("病史导入诊疗模块"));
    pnlImportMed->setObjectName(QStringLiteral("pnlImportMed"));
    pnlSave = new TPanel(c, QStringLiteral("保存回访结果"));
    pnlSave->setObjectName(QStringLiteral("pnlSave"));
    for (TPanel *p : { pnlImportMed, pnlSave }) {
        p->setPointSize(12);
        MakeBtnPanel(p);
    }
    connect(pnlSave, &TPanel::clicked, this, &TPatMedFrm::pnlSaveClick);
    connect(pnlImportMed, &TPanel::clicked, this, &TPatMedFrm::pnlImportMedClick);

    pnlLoadData = new TPanel(c, QStringLiteral("正读取数据... ..."));
    pnlLoadData->setObjectName(QStringLiteral("pnlLoadData"));
    pnlLoadData->setColor(colors::busy);
    pnlLoadData->setFontColor(colors::text);
    pnlLoadData->hide();
    tmr1 = new QTimer(this);
    tmr1->setSingleShot(true);
    tmr1->setInterval(10);
    connect(tmr1, &QTimer::timeout, this, &TPatMedFrm::tmr1Timer);

    // Layout: year bar on top, cards at the left, the record and the
    // follow-up at the right.
    const int w = kClientWidth;
    const int h = kClientHeight;
    lblYearCaption->setGeometry(15, 8, 60, 30);
    lblYear1->setGeometry(80, 8, 64, 30);
    lblYear2->setGeometry(150, 8, 64, 30);
    sbCards->setGeometry(10, 50, kLeftWidth, h - 60);
    const int right = kLeftWidth + 25;
    edtMed->setGeometry(right, 10, w - right - 15, h - 190);
    int y = edtMed->geometry().bottom() + 12;
    caption->setGeometry(right, y, 140, 28);
    int x = right;
    y += 32;
    for (QRadioButton *b : { rb1, rb2, rb3, rb4, rb5 }) {
        b->setGeometry(x, y, b == rb3 || b == rb4 ? 110 : 70, 28);
        x += b->width() + 6;
    }
    edtOther->setGeometry(x, y, w - 15 - x, 28);
    y += 46;
    pnlImportMed->setGeometry(right, y, 200, 36);
    pnlSave->setGeometry(w - 15 - 200, y, 200, 36);
    pnlLoadData->setGeometry((w - 260) / 2, h / 2 - 20, 260, 40);
}

void TPatMedFrm::showEvent(QShowEvent *event)
{
    TBaseFrm::showEvent(event);
    lblYear2->setText(QString::number(m_mw.env().clock->today().year() - 1));
    MoveUnderline(lblYear1);
    SetPnlRgn(pnlImportMed);
    SetPnlRgn(pnlSave);
    int top = 0;
    for (TMedModFra *card : arrMed) {
        card->Init();
        card->move(0, top);
        top += card->height() + 1;
    }
}

void TPatMedFrm::MoveUnderline(QWidget *label)
{
    pnlCurr->setGeometry(label->x() + 8, label->geometry().bottom() + 2, label->width() - 16, 3);
}

void TPatMedFrm::Open(int patientId, const QString &visitNum)
{
    medId = 0;
    patId = patientId;
    outpatNum = visitNum;
    m_card = MedCard();
    show();
    raise();
    pnlImportMed->show();
    tmr1->start();
}

void TPatMedFrm::tmr1Timer()
{
    tmr1->stop();
    MoveUnderline(lblYear1);
    if (patId != 0)
        GetMedLst(0);
}

int TPatMedFrm::shownCards() const
{
    int n = 0;
    for (const TMedModFra *c : arrMed)
        n += c->isHidden() ? 0 : 1;
    return n;
}

void TPatMedFrm::GetMedLst(int year)
{
    tmr1->stop();
    for (TMedModFra *c : arrMed)
        c->hide();
    if (patId == 0)
        return;
    m_year = year;
    pnlLoadData->show();
    pnlLoadData->raise();
    pnlLoadData->repaint();
    const int calendarYear = year == 0 ? m_mw.env().clock->today().year() : year;
    const auto cards = hs::GetMedLst(RecordsContextOf(m_mw), patId, calendarYear);
    pnlLoadData->hide();
    if (!cards || cards->isEmpty())
        return;
    int top = 0;
    TMedModFra *first = nullptr;
    TMedModFra *opened = nullptr;
    for (int i = 0; i < cards->size() && i < kCards; ++i) {
        TMedModFra *card = arrMed[i];
        card->SetCard(cards->at(i));
        card->move(0, top);
        top += card->height() + 1;
        card->show();
        if (!first)
            first = card;
        if (cards->at(i).outpatNum == outpatNum)
            opened = card;
    }
    sbCards->widget()->resize(TMedModFra::kWidth, top);
    // The visit the window was opened for, else the newest.
    ChooseCard(opened ? opened : first);
}

void TPatMedFrm::ClearRadio()
{
    for (QRadioButton *b : { rb1, rb2, rb3, rb4, rb5 })
        b->setChecked(false);
    edtOther->clear();
    edtOther->setEnabled(false);
}

void TPatMedFrm::ChooseCard(TMedModFra *card)
{
    ClearRadio();
    m_card = card->card();
    medId = m_card.medId;
    outpatNum = m_card.outpatNum;
    GetMed1(m_card);
    for (TMedModFra *c : arrMed)
        c->SetChosen(c == card);
}

void TPatMedFrm::GetMed1(const MedCard &card)
{
    pnlLoadData->show();
    pnlLoadData->repaint();
    const auto record = hs::GetMed1(RecordsContextOf(m_mw), card);
    pnlLoadData->hide();
    if (!record)
        return;
    edtMed->setPlainText(MedRecordText(*record, m_mw.session().LstAliases, m_mw.session().LstHerbPrice));
    const QStringList choices = ReturnPhoneChoices();
    QRadioButton *buttons[] = { rb1, rb2, rb3, rb4 };
    const qsizetype at = choices.indexOf(record->returnPhone);
    if (at >= 0) {
        buttons[at]->setChecked(true);
    } else {
        rb5->setChecked(true);
        edtOther->setEnabled(true);
        edtOther->setText(record->returnPhone);
    }
}

void TPatMedFrm::pnlSaveClick()
{
    if (medId == 0) {
        m_mw.ShowMessage(QStringLiteral("未选择就诊记录"));
        return;
    }
    QString result;
    const QStringList choices = ReturnPhoneChoices();
    const QRadioButton *buttons[] = { rb1, rb2, rb3, rb4 };
    for (int i = 0; i < 4; ++i) {
        if (buttons[i]->isChecked())
            result = choices.at(i);
    }
    if (rb5->isChecked())
        result = edtOther->text().trimmed();
    if (SaveReturnPhone(RecordsContextOf(m_mw), m_card, result)) {
        m_card.returnPhone = result;
        for (TMedModFra *c : arrMed) {
            if (!c->isHidden() && c->card().medId == m_card.medId && c->card().year == m_card.year)
                c->SetReturnPhone(result);
        }
        m_mw.ShowMessage(QStringLiteral("保存成功"));
    } else {
        m_mw.ShowMessage(QStringLiteral("保存失败，重新保存"));
    }
}

void TPatMedFrm::pnlImportMedClick()
{
    if (edtMed->document()->blockCount() < 2 || outpatNum.isEmpty())
        return;
    emit importRequested(outpatNum, m_card.year);
    reject();
}

void TPatMedFrm::reject()
{
    pnlImportMed->hide();
    edtMed->clear();
    ClearRadio();
    for (TMedModFra *c : arrMed)
        c->hide();
    TBaseFrm::reject();
}

} // namespace hs
