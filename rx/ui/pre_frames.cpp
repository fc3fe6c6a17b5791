#include "rx/ui/pre_frames.h"

#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/tpanel.h"

#include <QLabel>
#include <QLineEdit>

namespace hs {

TPreHerFra::TPreHerFra(QWidget *parent)
    : QWidget(parent)
{
    resize(190, 35);
    FillBackground(this, colors::patBox);
    lblName = new QLabel(this);
    lblName->setFont(fonts::uiFont(12));
    lblName->setGeometry(8, 0, 80, 35);
    SetTextColor(lblName, colors::text);
    edtDosage = new QLineEdit(this);
    edtDosage->setAlignment(Qt::AlignCenter);
    edtDosage->setGeometry(90, 4, 60, 27);
    lblUnit = new QLabel(this);
    lblUnit->setGeometry(160, 0, 24, 35);
    SetTextColor(lblUnit, colors::text);
    lblWarn = new QLabel(QStringLiteral("!"), this);
    lblWarn->setAlignment(Qt::AlignCenter);
    lblWarn->setGeometry(176, 2, 12, 14);
    lblWarn->hide();
    lblScaled = new QLabel(QStringLiteral("儿"), this);
    lblScaled->setObjectName(QStringLiteral("lblScaled"));
    lblScaled->setAlignment(Qt::AlignCenter);
    lblScaled->setGeometry(176, 19, 12, 14);
    lblScaled->setStyleSheet(QStringLiteral("QLabel{background:#2f7fd0;color:white;font-size:9px;"
                                            "border-radius:3px;}"));
    lblScaled->hide();
    connect(edtDosage, &QLineEdit::textEdited, this,
            [this](const QString &t) { emit dosageEdited(this, t); });
}

void TPreHerFra::SetScaled(bool scaled)
{
    lblScaled->setToolTip(toolTip());
    lblScaled->setVisible(scaled);
}

void TPreHerFra::SetFinding(int level, const QString &tooltip)
{
    setToolTip(tooltip);
    if (level < 2) {
        lblWarn->hide();
        return;
    }
    const QColor c = level >= 3 ? QColor(220, 40, 40) : QColor(240, 170, 0);
    lblWarn->setStyleSheet(QStringLiteral("QLabel{background:%1;color:white;font-weight:bold;"
                                          "border-radius:3px;}")
                               .arg(c.name()));
    lblWarn->setToolTip(tooltip);
    lblWarn->show();
}

TPreAdjustFra::TPreAdjustFra(QWidget *parent)
    : QWidget(parent)
{
    FillBackground(this, colors::patBox);
    lblSym = new QLabel(this);
    SetTextColor(lblSym, colors::text);
    lblHerb = new QLabel(this);
    SetTextColor(lblHerb, colors::text);
    pnlAdd = new TPanel(this, QStringLiteral("添加"));
    MakeBtnPanel(pnlAdd);
    pnlAdd->setFontColor(colors::text);
    connect(pnlAdd, &TPanel::clicked, this, [this] { emit addClicked(this); });
}

void TPreAdjustFra::resizeEvent(QResizeEvent *)
{
    Layout();
}

void TPreAdjustFra::Layout()
{
    lblSym->adjustSize();
    lblSym->setGeometry(10, 0, lblSym->width(), height());
    pnlAdd->setGeometry(width() - 65, (height() - 30) / 2, 60, 30);
    lblHerb->setGeometry(lblSym->x() + lblSym->width() + 10, 0,
                         pnlAdd->x() - lblSym->x() - lblSym->width() - 20, height());
    SetPnlRgn(pnlAdd);
}

TAcuFra::TAcuFra(QWidget *parent)
    : QWidget(parent)
{
    FillBackground(this, colors::patBox);
    lblName = new QLabel(this);
    lblName->setGeometry(10, 0, 200, 30);
    SetTextColor(lblName, colors::text);
}

} // namespace hs
