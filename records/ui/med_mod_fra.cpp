#include "records/ui/med_mod_fra.h"

#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/tpanel.h"

#include <QLabel>
#include <QPainter>

namespace hs {

TMedModFra::TMedModFra(QWidget *parent)
    : QWidget(parent)
    , m_color(colors::dialog)
{
    setFont(fonts::uiFont(12));
    auto label = [this](const char *name, const char *text) {
        auto *l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        return l;
    };
    lblDate = label("lblDate", "日期：");
    lblTime = label("lblTime", "诊次：初诊");
    lblSyn = label("lblSyn", "辩证：");
    lblReturnPhone = label("lblReturnPhone", "回访：");
    pnlView = new TPanel(this, QStringLiteral("查看病历"));
    pnlView->setObjectName(QStringLiteral("pnlView"));
    MakeBtnPanel(pnlView);
    connect(pnlView, &TPanel::clicked, this, [this] { emit pnlViewClick(this); });
    SetChosen(false);
    hide();
}

void TMedModFra::Init()
{
    int top = 10;
    for (QLabel *l : { lblDate, lblTime, lblSyn, lblReturnPhone }) {
        const int h = qMax(24, l->heightForWidth(kWidth - 30));
        l->setGeometry(15, top, kWidth - 30, h);
        top += h + 10;
    }
    pnlView->setGeometry((kWidth - 200) / 2, top + 5, 200, 28);
    resize(kWidth, pnlView->geometry().bottom() + 16);
    SetPnlRgn(pnlView);
}

void TMedModFra::SetCard(const MedCard &card)
{
    m_card = card;
    lblDate->setText(QStringLiteral("日期：") + card.wrDate.toString(QStringLiteral("yyyy-MM-dd")));
    lblTime->setText(QStringLiteral("诊次：") + ClinicTimesCaption(card.clinicTimes));
    lblSyn->setText(QStringLiteral("辩证：") + card.tcmDisease);
    SetReturnPhone(card.returnPhone);
}

void TMedModFra::SetReturnPhone(const QString &text)
{
    m_card.returnPhone = text;
    lblReturnPhone->setText(QStringLiteral("回访：") + text);
    Init();
}

void TMedModFra::SetChosen(bool chosen)
{
    // The chosen card is silver, the others light grey, with dark text.
    m_color = chosen ? QColor(192, 192, 192) : QColor(230, 230, 230);
    for (QLabel *l : { lblDate, lblTime, lblSyn, lblReturnPhone })
        SetTextColor(l, QColor(30, 30, 30));
    update();
}

void TMedModFra::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawRoundedRect(QRectF(rect()), 5, 5);
}

} // namespace hs
