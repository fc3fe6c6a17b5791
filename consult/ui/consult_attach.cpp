#include "consult/ui/consult_attach.h"

#include "consult/core/option_categories.h"
#include "app/core/app_env.h"
#include "app/ui/dock_host.h"
#include "app/ui/main_win_frm.h"
#include "consult/ui/ai_main_frm.h"
#include "consult/ui/consult_screenshots.h"
#include "consult/ui/sym_option_frm.h"
#include "consult/ui/syn_frm.h"

#include <QEvent>
#include <QTimer>

namespace hs {

namespace {

constexpr auto kPartsName = "hs_consultation";

// Starts the "问诊" panel's timer at the main window's first display.
class FirstShow : public QObject
{
public:
    FirstShow(QObject *parent, std::function<void()> run) : QObject(parent), m_run(std::move(run)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && m_run) {
            auto run = std::move(m_run);
            m_run = nullptr;
            watched->removeEventFilter(this);
            run();
        }
        return false;
    }

private:
    std::function<void()> m_run;
};

} // namespace

QString ConsultationParts::CategoryName(int tag)
{
    return OptionCategoryName(tag);
}

TSymOptionFrm *ConsultationParts::OptionPanel(int tag)
{
    if (tag < 1 || tag > 7 || !m_mw)
        return nullptr;
    TSymOptionFrm *&panel = options[tag - 1];
    if (panel)
        return panel;
    TDockHost *pages[] = {m_mw->DockHost("tsZhusu"), m_mw->DockHost("tsWZ"), m_mw->DockHost("tsWenZhi"),
        m_mw->DockHost("tsSym"), m_mw->DockHost("tsTongue"), m_mw->DockHost("tsPulse"),
        m_mw->DockHost("tsGynecology")};
    panel = new TSymOptionFrm(m_mw->env().db, m_mw->env().cipher, false);
    panel->setObjectName(QStringLiteral("SymOptionFrm%1").arg(tag));
    pages[tag - 1]->dock(panel);
    panel->className = CategoryName(tag);
    panel->CreateSelSym();
    ai->WireOptions(panel);
    if (tag == 6) {
        // The pulse panel opens no follow-up window.
        disconnect(panel, &TSymOptionFrm::followUpClicked, ai, nullptr);
    }
    return panel;
}

ConsultationParts *AttachConsultation(TMainWinFrm &mw)
{
    if (ConsultationParts *parts = FindConsultation(mw))
        return parts;
    qRegisterMetaType<consult::FormulaOpen>();
    auto *parts = new ConsultationParts(&mw);
    parts->setObjectName(QLatin1String(kPartsName));
    parts->m_mw = &mw;
    parts->ai = new TAiMainFrm(mw);
    parts->syn = new TSynFrm(mw.env().launcher, mw.env().siteBase);
    parts->ai->setSynFrm(parts->syn);
    mw.DockHost("dockAI")->dock(parts->ai);
    mw.DockHost("dockSyn")->dock(parts->syn);

    QObject::connect(&mw.session(), &VisitSession::visitCleared, parts->ai, &TAiMainFrm::ClearSym);
    QObject::connect(&mw, &TMainWinFrm::optionCategoryShown, parts, [parts](int tag) {
        TSymOptionFrm *panel = parts->options[tag >= 1 && tag <= 7 ? tag - 1 : 0];
        if (tag >= 1 && tag <= 7 && !panel) {
            panel = parts->OptionPanel(tag);
            panel->Init();
            panel->GetSymptom(panel->className);
        }
    });
    // The 问诊 panel is made at the first display and fills itself 10 ms later.
    mw.installEventFilter(new FirstShow(parts, [parts] {
        if (TSymOptionFrm *panel = parts->OptionPanel(4))
            panel->tmr1->start();
    }));
    new ConsultScreens(parts, mw);
    return parts;
}

ConsultationParts *FindConsultation(TMainWinFrm &mw)
{
    return mw.findChild<ConsultationParts *>(QLatin1String(kPartsName), Qt::FindDirectChildrenOnly);
}

} // namespace hs
