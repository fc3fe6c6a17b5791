#include "records/ui/pat_mod_fra.h"

#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/icons.h"
#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"
#include "data/text/money.h"

#include <QLabel>
#include <QPainter>

namespace hs {

TPatModFra::TPatModFra(QWidget *parent)
    : QWidget(parent)
{
    setFont(fonts::uiFont(12));
    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        SetTextColor(l, colors::text);
        return l;
    };
    lblName = label("lblName");
    lblGender = label("lblGender");
    lblAge = label("lblAge");
    lblTel = label("lblTel");
    lblSyn = label("lblSyn");
    lblFee = label("lblFee");
    lblClinicTimes = new TClickLabel(this);
    lblClinicTimes->setObjectName(QStringLiteral("lblClinicTimes"));
    lblClinicTimes->setHint(QStringLiteral("点击查看病历"));
    lblClinicTimes->setCursor(Qt::PointingHandCursor);
    SetTextColor(lblClinicTimes, colors::text);
    pnlBL = new TPanel(this);
    pnlBL->setObjectName(QStringLiteral("pnlBL"));
    pnlBL->setColor(colors::btnRest);
    imgBL1 = new TClickLabel(pnlBL);
    imgBL1->setObjectName(QStringLiteral("imgBL1"));
    imgBL1->setHint(QStringLiteral("查看以往病历"));
    imgBL1->setPixmap(icons::record(18, colors::text));
    imgBL1->setCursor(Qt::PointingHandCursor);
    lblDate = label("lblDate");
    lblZL = new TPanel(this, QStringLiteral("诊疗"));
    lblZL->setObjectName(QStringLiteral("lblZL"));
    lblZL->setPointSize(12);
    MakeBtnPanel(lblZL);

    connect(lblZL, &TPanel::clicked, this, [this] { emit lblZLClick(this); });
    connect(
        lblClinicTimes, &TClickLabel::clicked, this, [this] { emit lblClinicTimesClick(this); });
    connect(pnlBL, &TPanel::clicked, this, [this] { emit lblClinicTimesClick(this); });
    connect(lblClinicTimes, &TClickLabel::mouseEntered, this, [this] {
        QFont f = lblClinicTimes->font();
        f.setUnderline(true);
        lblClinicTimes->setFont(f);
    });
    connect(lblClinicTimes, &TClickLabel::mouseLeft, this, [this] {
        QFont f = lblClinicTimes->font();
        f.setUnderline(false);
        lblClinicTimes->setFont(f);
    });
    connect(pnlBL, &TPanel::mouseEntered, this, [this] { pnlBL->setColor(colors::tabHover); });
    connect(pnlBL, &TPanel::mouseLeft, this, [this] { pnlBL->setColor(colors::btnRest); });
    Init();
    hide();
}

void TPatModFra::Init()
{
    resize(width() > 0 ? width() : kWidth, kHeight);
    const struct
    {
        QWidget *w;
        int x;
        int width;
    } cols[] = {
        { lblName, 10, 72 },
        { lblGender, 85, 50 },
        { lblAge, 140, 56 },
        { lblTel, 200, 136 },
        { lblSyn, 340, 196 },
        { lblFee, 540, 126 },
        { lblDate, 765, 116 },
    };
    for (const auto &c : cols)
        c.w->setGeometry(c.x, 0, c.width, kHeight);
    lblClinicTimes->adjustSize();
    lblClinicTimes->setGeometry(670, 0, qMax(14, lblClinicTimes->width()), kHeight);
    pnlBL->setGeometry(lblClinicTimes->geometry().right() + 4, (kHeight - 26) / 2, 26, 26);
    imgBL1->setGeometry(4, 4, 18, 18);
    lblZL->setGeometry(885, (kHeight - 30) / 2, 80, 30);
    SetPnlRgn(lblZL);
    SetPnlRgn(pnlBL);
}

void TPatModFra::SetRow(const VisitListRow &row, const QDate &today)
{
    m_row = row;
    lblName->setText(row.Name);
    lblGender->setText(row.Gender);
    lblAge->setText(row.Age + QStringLiteral("岁"));
    lblTel->setText(row.Tel);
    lblSyn->setText(DiagnosisText(row));
    lblSyn->setToolTip(row.tcmDisease);
    // A visit never treated reads apart from the visits.
    SetTextColor(lblSyn, row.untreated ? colors::dimText : colors::text);
    lblFee->setText(row.fee.YuanText());
    lblClinicTimes->setText(ClinicTimesText(row.clinicTimes));
    lblDate->setText(row.wrDate.toString(QStringLiteral("yyyy-MM-dd")));
    lblZL->setCaption(ZLCaption(row, today));
    SetCurrent(false);
    Init();
}

void TPatModFra::Clear()
{
    m_row = VisitListRow();
    for (QLabel *l : { lblName, lblGender, lblAge, lblTel, lblSyn, lblFee, lblDate })
        l->clear();
    lblClinicTimes->clear();
    SetCurrent(false);
    hide();
}

void TPatModFra::SetCurrent(bool current)
{
    m_current = current;
    update();
}

void TPatModFra::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(m_current ? QPen(colors::highlight, 2) : Qt::NoPen);
    p.setBrush(colors::dialog);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
}

} // namespace hs
