#include "app/ui/pat_info_mod_fra.h"

#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/tpanel.h"

#include <QLabel>
#include <QPainter>

namespace hs {

TPatInfoModFra::TPatInfoModFra(QWidget *parent) : QWidget(parent)
{
    resize(kWidth, kHeight);
    setFont(fonts::uiFont(11));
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
    pnlBtnJZ = new TPanel(this, QStringLiteral("就诊"));
    pnlBtnJZ->setObjectName(QStringLiteral("pnlBtnJZ"));
    MakeBtnPanel(pnlBtnJZ);
    connect(pnlBtnJZ, &TPanel::clicked, this, [this] { emit pnlBtnJZClick(this); });
    Init();
}

void TPatInfoModFra::Init()
{
    setFixedSize(kWidth, kHeight);
    lblName->setGeometry(16, 0, 170, kHeight);
    lblGender->setGeometry(190, 0, 50, kHeight);
    lblAge->setGeometry(244, 0, 60, kHeight);
    lblTel->setGeometry(308, 0, 150, kHeight);
    pnlBtnJZ->setGeometry(kWidth - 20 - 100, (kHeight - 30) / 2, 100, 30);
    SetPnlRgn(this);
    SetPnlRgn(pnlBtnJZ);
}

void TPatInfoModFra::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(62, 61, 66));
}

} // namespace hs
