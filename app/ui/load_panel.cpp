#include "app/ui/load_panel.h"

#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/tclick_label.h"

#include <QLabel>

namespace hs {

TLoadPanel::TLoadPanel(Runner run, QWidget *parent)
    : TPanel(parent)
    , m_run(std::move(run))
{
    setObjectName(QStringLiteral("pnlLoadData"));
    setColor(colors::dialog);
    resize(460, 170);
    lblProUpt = new QLabel(this);
    SetTextColor(lblProUpt, colors::text);
    lblProUpt->setObjectName(QStringLiteral("lblProUpt"));
    lblProUpt->setAlignment(Qt::AlignCenter);
    lblProUpt->setGeometry(20, 36, 420, 30);
    lblProUpt->setFont(fonts::uiFont(11));
    struct Status { const char *name; const char *caption; TClickLabel **lbl; };
    const Status labels[] = {{"lblReBaseData", "基础数据", &lblReBaseData},
                             {"lblReHerb", "中药数据", &lblReHerb},
                             {"lblAI", "AI数据", &lblAI}};
    for (int i = 0; i < 3; ++i) {
        auto *l = new TClickLabel(this, QString::fromUtf8(labels[i].caption));
        l->setObjectName(QString::fromLatin1(labels[i].name));
        SetTextColor(l, colors::text);
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(8 + i * 148, 96, 148, 30);
        l->setCursor(Qt::PointingHandCursor);
        *labels[i].lbl = l;
    }
    connect(lblReBaseData, &TClickLabel::clicked, this, &TLoadPanel::lblReBaseDataClick);
    connect(lblReHerb, &TClickLabel::clicked, this, &TLoadPanel::lblReHerbClick);
    connect(lblAI, &TClickLabel::clicked, this, &TLoadPanel::lblAIClick);
    pnlLoadClose = new TPanel(this, QStringLiteral("╳"));
    pnlLoadClose->setObjectName(QStringLiteral("pnlLoadClose"));
    pnlLoadClose->setColor(colors::dialog);
    pnlLoadClose->setGeometry(460 - 40, 0, 40, 30);
    connect(pnlLoadClose, &TPanel::clicked, this, &QWidget::hide);
    connect(pnlLoadClose, &TPanel::mouseEntered, pnlLoadClose,
            [this] { pnlLoadClose->setColor(colors::closeHover); });
    connect(pnlLoadClose, &TPanel::mouseLeft, pnlLoadClose,
            [this] { pnlLoadClose->setColor(colors::dialog); });
    hide();
}

TClickLabel *TLoadPanel::LoadLabel(LoadKind kind) const
{
    switch (kind) {
    case LoadKind::BaseData:
        return lblReBaseData;
    case LoadKind::Herb:
        return lblReHerb;
    case LoadKind::AI:
        return lblAI;
    }
    return lblAI;
}

void TLoadPanel::RunAll()
{
    show();
    raise();
    RunLoad(LoadKind::BaseData, false);
    RunLoad(LoadKind::Herb, false);
    RunLoad(LoadKind::AI, false);
    const LoadLabelState all[3] = {{lblReBaseData->text(), lblReBaseData->tag()},
                                   {lblReHerb->text(), lblReHerb->tag()},
                                   {lblAI->text(), lblAI->tag()}};
    if (LoadsAllDone(all))
        hide();
}

void TLoadPanel::RunLoad(LoadKind kind, bool reload)
{
    lblProUpt->setText(LoadProgressText(kind));
    lblProUpt->repaint();
    const KnowledgeLoads::Outcome outcome = m_run(kind);
    TClickLabel *label = LoadLabel(kind);
    const LoadLabelState next = NextLoadLabel(kind, outcome, reload, {label->text(), label->tag()});
    label->setText(next.text);
    label->setTag(next.tag);
    const LoadLabelState all[3] = {{lblReBaseData->text(), lblReBaseData->tag()},
                                   {lblReHerb->text(), lblReHerb->tag()},
                                   {lblAI->text(), lblAI->tag()}};
    if (!LoadsAllDone(all))
        lblProUpt->setText(QStringLiteral("读取失败，请点击重新读取"));
    else if (reload)
        hide();
}

void TLoadPanel::lblReBaseDataClick()
{
    RunLoad(LoadKind::BaseData, true);
}

void TLoadPanel::lblReHerbClick()
{
    RunLoad(LoadKind::Herb, true);
}

void TLoadPanel::lblAIClick()
{
    RunLoad(LoadKind::AI, true);
}

} // namespace hs
