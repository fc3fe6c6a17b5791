#include "consult/ui/syn_frm.h"

#include "app/core/launcher.h"
#include "app/core/lit_search.h"
#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"
#include "consult/ui/disease_item_fra.h"
#include "consult/ui/pre_name_frame.h"
#include "consult/ui/taboo_frm.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace hs {

namespace {

TPanel *caption(QWidget *parent, const QString &text, int size)
{
    auto *p = new TPanel(parent, text);
    p->setColor(colors::region);
    p->setFontColor(colors::text);
    p->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    p->setPointSize(size);
    p->setBold(true);
    return p;
}

} // namespace

TSynFrm::TSynFrm(Launcher *launcher, QString siteBase, QWidget *parent)
    : QWidget(parent), m_launcher(launcher), m_siteBase(std::move(siteBase))
{
    setObjectName(QStringLiteral("SynFrm"));
    FillBackground(this, colors::region);
    pnlSynAITit = caption(this, QStringLiteral("  方剂推荐"), 13);
    pnlSynAITit->setObjectName(QStringLiteral("pnlSynAITit"));
    chkAutoAI = new QCheckBox(QStringLiteral("添加症状时自动推荐方剂"), pnlSynAITit);
    chkAutoAI->setObjectName(QStringLiteral("chkAutoAI"));
    chkAutoAI->setChecked(true);
    chkAutoAI->setFont(fonts::uiFont(9));
    chkAutoAI->setStyleSheet(QStringLiteral("QCheckBox { color: #96969c; }"));
    connect(chkAutoAI, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            emit autoRunSwitchedOn();
    });

    sbSyn = new QScrollArea(this);
    sbSyn->setFrameShape(QFrame::NoFrame);
    sbSyn->setWidgetResizable(false);
    sbSyn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pnlSynArea = new QWidget;
    FillBackground(pnlSynArea, colors::region);
    sbSyn->setWidget(pnlSynArea);
    FillBackground(sbSyn->viewport(), colors::region);

    pnlTJF = new TPanel(pnlSynArea);
    pnlTJF->setObjectName(QStringLiteral("pnlTJF"));
    pnlTJF->setColor(colors::region);
    pnlTJFTit = caption(pnlTJF, QStringLiteral("组方/名医方"), 11);
    for (int i = 0; i < 5; ++i) {
        ArrPre[i] = new TPreNameFrame(pnlTJF);
        ArrPre[i]->setObjectName(QStringLiteral("Pre%1").arg(i + 1));
        connect(ArrPre[i], &TPreNameFrame::nameClicked, this, &TSynFrm::Pre1lblNameClick);
        connect(ArrPre[i], &TPreNameFrame::tabooClicked, this, &TSynFrm::ShowTaboo);
    }
    pnlJFTit = caption(pnlSynArea, QStringLiteral("经方/时方"), 11);
    pnlJFTit->setObjectName(QStringLiteral("pnlJFTit"));
    for (int i = 0; i < 5; ++i) {
        arrSyn[i] = new TDiseaseItemFra(pnlSynArea);
        arrSyn[i]->setObjectName(QStringLiteral("Syn%1").arg(i + 1));
        connect(arrSyn[i], &TDiseaseItemFra::formulaClicked, this, &TSynFrm::lblPre1Click);
        connect(arrSyn[i], &TDiseaseItemFra::tabooClicked, this, &TSynFrm::ShowTaboo);
        connect(arrSyn[i], &TDiseaseItemFra::helpClicked, this, &TSynFrm::imgHelpClick);
    }
    ClearResult();
}

void TSynFrm::ClearResult()
{
    for (TPreNameFrame *p : ArrPre)
        p->Clear();
    for (TDiseaseItemFra *s : arrSyn)
        s->Clear();
    pnlTJF->hide();
    pnlJFTit->hide();
    Layout();
}

bool TSynFrm::SetName(int id, const QString &name, const QString &score, const QString &,
    int fromType, const QString &pre, const QString &tre, const QString &reference,
    const QString &acuId, const QString &symIds, const QString &modPreId)
{
    for (TDiseaseItemFra *s : arrSyn) {
        if (!s->isHidden())
            continue;
        s->SetName(id, name, score, pre, tre, reference, acuId, symIds, fromType, modPreId);
        return true;
    }
    return false;
}

bool TSynFrm::SetPre(const consult::OfferedGroup &group)
{
    if (group.preId != QStringLiteral("0")) {
        for (TPreNameFrame *p : ArrPre) {
            if (!p->isHidden() && p->group.preId == group.preId)
                return false;
        }
    }
    for (TPreNameFrame *p : ArrPre) {
        if (!p->isHidden())
            continue;
        p->SetPre(group);
        return true;
    }
    return false;
}

int TSynFrm::shownSyndromes() const
{
    int n = 0;
    for (TDiseaseItemFra *s : arrSyn)
        n += s->isHidden() ? 0 : 1;
    return n;
}

int TSynFrm::shownGroups() const
{
    int n = 0;
    for (TPreNameFrame *p : ArrPre)
        n += p->isHidden() ? 0 : 1;
    return n;
}

void TSynFrm::SetPreGrpHeight()
{
    pnlTJF->setVisible(shownGroups() > 0);
    pnlJFTit->setVisible(!arrSyn[0]->isHidden());
    Layout();
}

void TSynFrm::SetPreTag()
{
    for (TPreNameFrame *p : ArrPre) {
        if (!p->isHidden())
            p->SetPreTag();
    }
}

QString TSynFrm::GeySynName() const
{
    for (TDiseaseItemFra *s : arrSyn) {
        if (s->isHidden())
            continue;
        if (!s->Syn.contains(QStringLiteral("汤证")) && !s->Syn.contains(QStringLiteral("散证")))
            return s->Syn;
    }
    return {};
}

void TSynFrm::Layout()
{
    const int w = width();
    pnlSynAITit->setGeometry(0, 0, w, 40);
    chkAutoAI->adjustSize();
    chkAutoAI->move(w - chkAutoAI->width() - 10, (40 - chkAutoAI->height()) / 2);
    sbSyn->setGeometry(0, 40, w, qMax(0, height() - 40));
    const int inner = qMax(TDiseaseItemFra::kWidth + 10, sbSyn->viewport()->width());
    int y = 0;
    if (!pnlTJF->isHidden()) {
        pnlTJFTit->setGeometry(5, 0, inner - 10, 24);
        int rowTop = 26; // under the caption
        int bottom = rowTop;
        for (TPreNameFrame *p : ArrPre) {
            if (p->isHidden())
                continue;
            p->setGeometry(5, rowTop, TPreNameFrame::kWidth, TPreNameFrame::kHeight);
            bottom = rowTop + TPreNameFrame::kHeight;
            rowTop = bottom + 5;
        }
        pnlTJF->setGeometry(0, 0, inner, bottom + 20);
        y = pnlTJF->height();
    }
    if (!pnlJFTit->isHidden()) {
        pnlJFTit->setGeometry(5, y, inner - 10, 24);
        y += 24;
    }
    y += 5;
    for (TDiseaseItemFra *s : arrSyn) {
        if (s->isHidden())
            continue;
        s->move(5, y);
        y += s->height() + 10;
    }
    pnlSynArea->resize(inner, y);
}

void TSynFrm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void TSynFrm::ShowTaboo(const QString &taboo)
{
    if (taboo.trimmed().isEmpty())
        return;
    if (!m_taboo)
        m_taboo = new TTabooFrm(window());
    m_taboo->ShowTaboo(taboo);
}

void TSynFrm::lblPre1Click(TDiseaseItemFra *item, int row)
{
    consult::FormulaOpen open;
    open.synId = QString::number(item->Id);
    open.synName = item->Syn;
    open.modPreId = item->ModPreId;
    open.fromType = item->FromType;
    open.preId = item->lblPre[row]->hint();
    open.preName = item->lblPre[row]->text().section(QLatin1Char(' '), 0, 0);
    open.primaryId = PrimaryId;
    emit formulaClicked(open);
}

void TSynFrm::Pre1lblNameClick(TPreNameFrame *row)
{
    const consult::OfferedGroup &g = row->group;
    consult::FormulaOpen open;
    open.group = true;
    if (!g.synName.isEmpty()) {
        open.synName = g.synName;
        open.synId = g.synId;
    } else {
        open.synName = GeySynName();
        open.synId = QStringLiteral("0");
    }
    open.fromType = g.fromType;
    open.herIds = g.herIds;
    open.herIdsSub = g.herIdsSub;
    open.preId = g.preId;
    open.preSub = g.preSubName;
    open.preGrpId = g.preGrpId;
    open.acuIds = g.acuIds;
    open.acuUseway = g.acuUseway;
    QString name = g.preName;
    name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    open.preName = name.section(QLatin1Char(' '), 0, 0);
    open.primaryId = PrimaryId;
    emit groupFormulaClicked(open);
}

void TSynFrm::imgHelpClick(TDiseaseItemFra *item)
{
    const QString url = LitAddress(m_siteBase, QStringLiteral("2"), QString::number(item->Id));
    if (m_launcher && !url.isEmpty())
        m_launcher->openUrl(url);
}

} // namespace hs
