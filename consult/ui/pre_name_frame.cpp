#include "consult/ui/pre_name_frame.h"

#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/tclick_label.h"
#include "consult/ui/consult_icons.h"

#include <QLabel>

namespace hs {

namespace {
const QColor kRow{0x33, 0x33, 0x33};
const QColor kRowHover{0x19, 0x31, 0x5E};
} // namespace

TPreNameFrame::TPreNameFrame(QWidget *parent) : TPanel(parent)
{
    setColor(kRow);
    setCursor(Qt::PointingHandCursor);
    lblName = new TClickLabel(this);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblName->setFont(fonts::uiFont(12));
    SetTextColor(lblName, colors::text);
    lblHint = new TClickLabel(this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setFont(fonts::uiFont(9));
    SetTextColor(lblHint, colors::highlight);
    lblScore = new QLabel(this);
    lblScore->setFont(fonts::uiFont(10));
    SetTextColor(lblScore, colors::dimText);
    imgTaboo = new TClickLabel(this);
    imgTaboo->setPixmap(consult::icons::warning(16, colors::highlight));
    imgTaboo->setFixedSize(16, 16);
    imgTaboo->setHint(QStringLiteral("点击查看注意事情"));
    imgCurr = new TClickLabel(this);
    imgCurr->setPixmap(consult::icons::arrow(16, colors::text));
    imgCurr->setFixedSize(16, 16);
    auto open = [this] { emit nameClicked(this); };
    connect(this, &TPanel::clicked, this, open);
    connect(lblName, &TClickLabel::clicked, this, open);
    connect(lblHint, &TClickLabel::clicked, this, open);
    connect(imgCurr, &TClickLabel::clicked, this, open);
    connect(imgTaboo, &TClickLabel::clicked, this, [this] { emit tabooClicked(group.taboo); });
    connect(this, &TPanel::mouseEntered, this, [this] { setColor(kRowHover); });
    connect(this, &TPanel::mouseLeft, this, [this] { setColor(kRow); });
    resize(kWidth, kHeight);
    Clear();
}

void TPreNameFrame::Clear()
{
    hide();
    group = {};
    Score = 0;
    lblName->clear();
    lblHint->clear();
    lblHint->hide();
    lblScore->clear();
    imgTaboo->hide();
}

void TPreNameFrame::SetPre(const consult::OfferedGroup &g)
{
    group = g;
    show();
    lblName->setText(g.preName);
    lblName->setToolTip(g.author);
    lblHint->setText(g.hint);
    imgTaboo->setVisible(!g.taboo.isEmpty());
    if (!g.score.isEmpty()) {
        lblScore->setText(g.score + QStringLiteral("%"));
        Score = g.score.toInt();
    }
    Layout();
}

void TPreNameFrame::SetPreTag()
{
    // The tag may tell two groups of one name apart at some length: it keeps
    // clear of the score, cut with "…" and whole in its tooltip.
    const QString tag = group.hint;
    const int left = lblName->x() + lblName->width() + 4;
    const int room = qMax(0, (imgTaboo->isHidden() ? lblScore->x() : imgTaboo->x()) - 6 - left);
    lblHint->setText(lblHint->fontMetrics().elidedText(tag, Qt::ElideRight, room));
    lblHint->setToolTip(tag);
    lblHint->adjustSize();
    lblHint->move(left, (kHeight - lblHint->height()) / 2);
    lblHint->setVisible(!tag.isEmpty());
}

void TPreNameFrame::Layout()
{
    lblName->adjustSize();
    lblName->move(10, (height() - lblName->height()) / 2);
    imgCurr->move(width() - 16 - 5, (height() - 16) / 2);
    lblScore->adjustSize();
    lblScore->move(imgCurr->x() - lblScore->width() - 5, (height() - lblScore->height()) / 2);
    imgTaboo->move(lblScore->x() - 16 - 5, (height() - 16) / 2);
    SetPreTag();
}

void TPreNameFrame::resizeEvent(QResizeEvent *event)
{
    TPanel::resizeEvent(event);
    SetPnlRgn(this);
    Layout();
}

} // namespace hs
