#include "consult/ui/disease_item_fra.h"

#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"
#include "consult/ui/consult_icons.h"
#include "engine/diagnosis_run.h"

namespace hs {

namespace {

const QColor kRow{0x33, 0x33, 0x33};
const QColor kRowHover{0x19, 0x31, 0x5E};

QLabel *whiteLabel(QWidget *parent, const QString &text = {})
{
    auto *l = new QLabel(text, parent);
    l->setFont(fonts::uiFont(12));
    SetTextColor(l, colors::text);
    return l;
}

QString cut(const QString &name)
{
    return QString::fromStdString(diagnosis::CutBracket(name.toStdString()));
}

} // namespace

TDiseaseItemFra::TDiseaseItemFra(QWidget *parent) : QWidget(parent)
{
    FillBackground(this, colors::region);
    lblSynTitle = whiteLabel(this, QStringLiteral("辩证："));
    lblSyn = whiteLabel(this);
    lblSyn->setObjectName(QStringLiteral("lblSyn"));
    QFont bold = lblSyn->font();
    bold.setBold(true);
    lblSyn->setFont(bold);
    imgHelp = new TClickLabel(this);
    imgHelp->setPixmap(consult::icons::question(16, colors::dimText));
    imgHelp->setFixedSize(16, 16);
    imgHelp->setHint(QStringLiteral("查看解释"));
    imgHelp->setCursor(Qt::PointingHandCursor);
    pnlPre1 = new QWidget(this);
    FillBackground(pnlPre1, colors::patBox);
    pnlPer = new QWidget(pnlPre1);
    pnlPer->setObjectName(QStringLiteral("pnlPer"));
    FillBackground(pnlPer, colors::highlight);
    lblTreTitle = whiteLabel(this, QStringLiteral("治法："));
    lblTre = whiteLabel(this);
    lblTre->setObjectName(QStringLiteral("lblTre"));
    lblTre->setWordWrap(true);
    lblPreTitle = whiteLabel(this, QStringLiteral("方剂："));
    for (int k = 0; k < 3; ++k) {
        TPanel *row = new TPanel(this);
        row->setObjectName(QStringLiteral("pnlL%1").arg(k + 1));
        row->setColor(kRow);
        row->setCursor(Qt::PointingHandCursor);
        row->resize(325, 35);
        pnlL[k] = row;
        lblPre[k] = new TClickLabel(row);
        lblPre[k]->setObjectName(QStringLiteral("lblPre%1").arg(k + 1));
        lblPre[k]->setFont(fonts::uiFont(12));
        SetTextColor(lblPre[k], colors::text);
        imgCur[k] = new TClickLabel(row);
        imgCur[k]->setPixmap(consult::icons::arrow(16, colors::text));
        imgCur[k]->setFixedSize(16, 16);
        imgTaboo[k] = new TClickLabel(row);
        imgTaboo[k]->setObjectName(QStringLiteral("imgTaboo%1").arg(k + 1));
        imgTaboo[k]->setPixmap(consult::icons::warning(16, colors::highlight));
        imgTaboo[k]->setFixedSize(16, 16);
        imgTaboo[k]->setHint(QStringLiteral("点击查看注意事情"));
        imgCur[k]->move(325 - 16 - 5, (35 - 16) / 2);
        imgTaboo[k]->move(imgCur[k]->x() - 16 - 5, (35 - 16) / 2);
        lblPre[k]->move(10, 0);
        lblPre[k]->resize(imgTaboo[k]->x() - 15, 35);
        auto open = [this, k] { emit formulaClicked(this, k); };
        connect(row, &TPanel::clicked, this, open);
        connect(lblPre[k], &TClickLabel::clicked, this, open);
        connect(imgCur[k], &TClickLabel::clicked, this, open);
        connect(imgTaboo[k], &TClickLabel::clicked, this, [this, k] { emit tabooClicked(taboo[k]); });
        connect(row, &TPanel::mouseEntered, row, [row] { row->setColor(kRowHover); });
        connect(row, &TPanel::mouseLeft, row, [row] { row->setColor(kRow); });
    }
    connect(imgHelp, &TClickLabel::clicked, this, [this] { emit helpClicked(this); });
    resize(kWidth, 200);
    Clear();
}

void TDiseaseItemFra::Clear()
{
    hide();
    Id = 0;
    FromType = -1;
    SynId = QStringLiteral("0");
    Pre.clear();
    Tre.clear();
    AcuId.clear();
    SymIds.clear();
    Syn.clear();
    ModPreId.clear();
    reference.clear();
    score = 0;
    lblSyn->clear();
    lblTre->clear();
    for (int k = 0; k < 3; ++k) {
        taboo[k].clear();
        lblPre[k]->clear();
        lblPre[k]->setHint(QString());
        pnlL[k]->hide();
        imgTaboo[k]->hide();
    }
}

void TDiseaseItemFra::SetName(int id, const QString &name, const QString &scoreText,
    const QString &preText, const QString &tre, const QString &ref, const QString &acuId,
    const QString &symIds, int fromType, const QString &modPreId)
{
    show();
    score = qBound(0, scoreText.trimmed().toInt(), 100);
    pnlPer->setGeometry(0, 0, score, pnlPre1->height());
    Id = id;
    SynId = QString::number(id);
    Syn = cut(name);
    lblSyn->setText(Syn);
    Tre = tre;
    lblTre->setText(tre);
    Pre = preText;
    SymIds = symIds;
    AcuId = acuId;
    FromType = fromType;
    ModPreId = modPreId;
    reference = ref;
    const std::vector<diagnosis::PreRecord> records = diagnosis::ParsePreList(preText.toStdString());
    for (int k = 0; k < 3 && k < static_cast<int>(records.size()); ++k) {
        const diagnosis::PreRecord &r = records[static_cast<size_t>(k)];
        lblPre[k]->setHint(QString::fromStdString(r.id));
        lblPre[k]->setText(cut(QString::fromStdString(r.name)));
        taboo[k] = QString::fromStdString(r.taboo).trimmed();
        imgTaboo[k]->setVisible(!taboo[k].isEmpty());
        pnlL[k]->show();
    }
    Layout();
}

void TDiseaseItemFra::Layout()
{
    lblSynTitle->adjustSize();
    lblSynTitle->move(10, 20);
    lblSyn->adjustSize();
    lblSyn->move(65, 20);
    pnlPre1->setGeometry(kWidth - 10 - 100, 20 + (lblSyn->height() - 12) / 2, 100, 12);
    pnlPer->setGeometry(0, 0, score, 12);
    imgHelp->move(lblSyn->x() + lblSyn->width() + 5, 20 + (lblSyn->height() - 16) / 2);
    const int top = 20 + lblSyn->height() + 10;
    lblTreTitle->adjustSize();
    lblTreTitle->move(10, top);
    const int treWidth = kWidth - 65 - 10;
    lblTre->setFixedWidth(treWidth);
    lblTre->setFixedHeight(qMax(lblTreTitle->height(), lblTre->heightForWidth(treWidth)));
    lblTre->move(65, top);
    const int preTop = top + lblTre->height() + 10;
    lblPreTitle->adjustSize();
    lblPreTitle->move(10, preTop + (35 - lblPreTitle->height()) / 2);
    int bottom = preTop;
    int y = preTop;
    for (int k = 0; k < 3; ++k) {
        if (pnlL[k]->isHidden())
            continue;
        pnlL[k]->move(65, y);
        SetPnlRgn(pnlL[k]);
        bottom = y + 35;
        y += 35 + 3;
    }
    resize(kWidth, bottom + 20);
}

} // namespace hs
