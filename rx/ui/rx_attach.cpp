#include "rx/ui/rx_attach.h"
#include "rx/ui/rx_screenshots.h"

#include "app/core/app_env.h"
#include "app/core/question_box.h"
#include "app/ui/dock_host.h"
#include "app/ui/chrome.h"
#include "app/ui/dark_sheet.h"
#include "app/ui/grids.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/patient_bar.h"
#include "app/ui/pr_tab_bar.h"
#include "app/ui/tpanel.h"
#include "data/db/set_ini.h"
#include "data/text/clock.h"
#include "rx/core/catalogue.h"
#include "rx/core/herb_list.h"
#include "rx/core/rx_data.h"
#include "rx/ui/cf_frm.h"
#include "rx/ui/ope_mfrm.h"
#include "rx/ui/ope_tree_frm.h"
#include "rx/ui/pre_frm.h"
#include "rx/ui/pre_mfrm.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace hs {

using namespace rx;

namespace {

// Keeps the set picker over the result area while the treatment tab is in front.
class FillParent : public QObject
{
public:
    FillParent(QWidget *child)
        : QObject(child)
        , m_child(child)
    {
        child->parentWidget()->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Resize)
            m_child->setGeometry(m_child->parentWidget()->rect());
        return false;
    }

private:
    QWidget *m_child;
};

} // namespace

bool AskSafety(QWidget *parent, const QString &text, QString *reason)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("用药提示"), text, QMessageBox::NoButton, parent);
    box.setStyleSheet(DarkWidgetSheet());
    box.setObjectName(QStringLiteral("safetyBox"));
    QPushButton *use = box.addButton(QStringLiteral("仍然使用"), QMessageBox::AcceptRole);
    use->setObjectName(QStringLiteral("btnUse"));
    QPushButton *back = box.addButton(QStringLiteral("返回修改"), QMessageBox::RejectRole);
    back->setObjectName(QStringLiteral("btnBack"));
    box.setDefaultButton(back);
    // A dose above the maximum: the reason printed on the sheet.
    QLineEdit *why = nullptr;
    if (text.contains(ReasonRequest())) {
        why = new QLineEdit(&box);
        why->setObjectName(QStringLiteral("edtReason"));
        why->setPlaceholderText(QStringLiteral("超量理由"));
        why->setMaxLength(60);
        if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
            grid->addWidget(why, grid->rowCount(), 0, 1, grid->columnCount());
    }
    // A woman of child-bearing age: "仍然使用" only once the doctor has answered
    // that she is not pregnant.
    QCheckBox *notPregnant = nullptr;
    if (text.contains(PregnancyQuestion())) {
        notPregnant = new QCheckBox(QStringLiteral("已询问：患者未怀孕"), &box);
        notPregnant->setObjectName(QStringLiteral("chkNotPregnant"));
        box.setCheckBox(notPregnant);
    }
    const auto allowUse = [use, why, notPregnant] {
        use->setEnabled((!why || !why->text().trimmed().isEmpty()) && (!notPregnant || notPregnant->isChecked()));
    };
    if (why)
        QObject::connect(why, &QLineEdit::textChanged, use, allowUse);
    if (notPregnant)
        QObject::connect(notPregnant, &QCheckBox::toggled, use, allowUse);
    allowUse();
    box.exec();
    const bool used = box.clickedButton() == use;
    if (reason)
        *reason = used && why ? SafeRecordText(why->text().trimmed()) : QString();
    return used;
}

RxPanels::RxPanels(TMainWinFrm &mw)
    : QObject(&mw)
    , ctx(mw.session().LstHerbPrice, mw.session().LstAliases)
    , m_mw(mw)
{
    setObjectName(QStringLiteral("RxPanels"));
    const AppEnv &env = mw.env();
    if (env.db && env.cipher) {
        m_data = std::make_unique<RxData>(*env.db, *env.cipher);
        ctx.data = m_data.get();
    }
    ctx.showMessage = [&mw](const QString &text) { mw.ShowMessage(text); };
    // The catalogue's maximum dose of a herbal piece (empty when it gives none).
    ctx.checker.setMaxDose([&mw](const QString &herbId) {
        const TAliease *e = FindItem(mw.session().LstHerbPrice, herbId, kHerbClass);
        return e ? qs(e->maxDosage) : QString();
    });
    ctx.confirm = [this, &mw](const QString &text) { return AskSafety(&mw, text, &m_reason); };
    ctx.gate.reason = [this] { return m_reason; };
    ctx.patient = [&mw] { return PatientFacts{mw.session().patient().age, mw.session().patient().gender}; };
    ctx.gate.userId = [&mw] { return mw.session().UserId(); };
    ctx.gate.userName = [&mw] { return mw.session().UserName(); };
    ctx.gate.now = [&mw] { return mw.env().clock ? mw.env().clock->now() : QDateTime::currentDateTime(); };

    Pre_mfrm1 = new TPre_mfrm(ctx);
    Pre_mfrm1->setObjectName(QStringLiteral("Pre_mfrm1"));
    Pre_mfrm1->Init(QStringLiteral("1"));
    Pre_mfrm2 = new TPre_mfrm(ctx);
    Pre_mfrm2->setObjectName(QStringLiteral("Pre_mfrm2"));
    Pre_mfrm2->Init(QStringLiteral("2"));
    CFFrm = new TCFFrm(ctx);
    CFFrm->setObjectName(QStringLiteral("CFFrm"));
    CFFrm->Init();
    // The patent grid keeps the widths the user gave its columns last time.
    SetSgCol(SetIni(env.dbDir()).colWidths(QStringLiteral("fmuCol")), CFFrm->sgFmu);
    mw.RegisterColWGrid(QStringLiteral("fmuCol"), CFFrm->sgFmu);
    Ope_MFrm = new TOpe_MFrm(ctx);
    Ope_MFrm->setObjectName(QStringLiteral("Ope_MFrm"));
    Ope_MFrm->Init(SetIni(env.dbDir()).chk() == QStringLiteral("1"));
    Ope_MFrm->GetAcuName = [&mw](const QString &id) {
        const std::string i = id.toStdString();
        for (const TAliease &a : mw.session().LstAliases) {
            if (a.types == "4" && a.id == i)
                return qs(a.name);
        }
        return QString();
    };
    mw.DockHost("tsFJ1")->dock(Pre_mfrm1);
    mw.DockHost("tsFJ2")->dock(Pre_mfrm2);
    mw.DockHost("tsCF")->dock(CFFrm);
    mw.DockHost("tsCZ")->dock(Ope_MFrm);

    OpeTreeFrm = new TOpeTreeFrm(ctx, *Ope_MFrm, mw.DockHost("dockSyn"));
    OpeTreeFrm->setObjectName(QStringLiteral("OpeTreeFrm"));
    OpeTreeFrm->Init();
    OpeTreeFrm->hide();
    new FillParent(OpeTreeFrm);
    OpeTreeFrm->patId = [&mw] { return mw.session().PatId(); };
    OpeTreeFrm->ask = [&mw](const QString &text) {
        return !mw.env().question || mw.env().question->ask(text, QStringLiteral("提示"));
    };

    PreFrm = new TPreFrm(ctx, *Pre_mfrm1, *Pre_mfrm2, *Ope_MFrm, &mw);
    PreFrm->setObjectName(QStringLiteral("PreFrm"));
    PreFrm->hide();
    PreFrm->showEditor2 = [&mw] { mw.imgAddFJClick(); };
    PreFrm->frontEditor1 = [&mw] { mw.ActivatePrTab(mw.OrderTabs()->pnlPR1); };
    PreFrm->combineCaption = [this, &mw] {
        return Pre_mfrm1->ChkHerb() ? QStringLiteral("与") + mw.OrderTabs()->pnlPR1->hint() + QStringLiteral("合方")
                                    : QString();
    };
    Wire();
}

RxPanels::~RxPanels() = default;

void RxPanels::Wire()
{
    TMainWinFrm &mw = m_mw;
    for (TPre_mfrm *ed : {Pre_mfrm1, Pre_mfrm2}) {
        TPanel *header = ed == Pre_mfrm1 ? mw.OrderTabs()->pnlPR1 : mw.OrderTabs()->pnlPr2;
        connect(ed, &TPre_mfrm::changed, this, [ed, header] {
            const QString hint = header->hint().isEmpty() ? QStringLiteral("处方") : header->hint();
            const QString weight = ed->CalaWeight(); // "处方(n味/Gg)"
            header->setCaption(hint + weight.mid(weight.indexOf(QLatin1Char('('))));
            header->setHelpContext(ed->HerbCount());
        });
        connect(ed, &TPre_mfrm::herbsChanged, this, &RxPanels::RefreshSafety);
    }
    connect(CFFrm, &TCFFrm::changed, this, [this, &mw] {
        mw.OrderTabs()->pnlPr3->setCaption(mw.OrderTabs()->pnlPr3->hint() + QStringLiteral("(%1种)").arg(CFFrm->Count()));
    });
    connect(Ope_MFrm, &TOpe_MFrm::changed, this, [this, &mw] {
        mw.OrderTabs()->pnlPr4->setCaption(mw.OrderTabs()->pnlPr4->hint() + QStringLiteral("(%1项)").arg(Ope_MFrm->ItemCount()));
    });
    connect(CFFrm, &TCFFrm::saveClicked, &mw.session(), &VisitSession::RequestSave);
    connect(CFFrm, &TCFFrm::printClicked, &mw.session(), [&mw] { mw.session().RequestPrint(3); });
    connect(&mw.session(), &VisitSession::visitCleared, this, &RxPanels::ClearAll);
    connect(&mw.session(), &VisitSession::patientChanged, this, [this] {
        // The save that numbers a new visit keeps what was confirmed for its prescription.
        if (m_keepConfirmations)
            m_keepConfirmations = false;
        else
            ctx.gate.Reset();
    });
    // A child's doses and the pregnancy question follow the patient's age and sex.
    connect(&mw.session(), &VisitSession::patientDetailsChanged, this, &RxPanels::RefreshSafety);
    connect(&mw, &TMainWinFrm::prTabActivated, this, [this](int tab) {
        OpeTreeFrm->setVisible(tab == 4);
        if (tab == 4) {
            OpeTreeFrm->setGeometry(OpeTreeFrm->parentWidget()->rect());
            OpeTreeFrm->raise();
        }
    });
}

bool RxPanels::Editor2InUse() const
{
    return m_mw.session().secondHerbalOpen() || Pre_mfrm2->ChkHerb();
}

QList<Finding> RxPanels::Findings() const
{
    QList<SafetyHerb> herbs = Pre_mfrm1->SafetyHerbs();
    if (Editor2InUse())
        herbs += Pre_mfrm2->SafetyHerbs();
    // The patent medicines' own cautions (pregnancy, toxic ingredients) with the herbs.
    for (int r = 0; r < PatentRx::kRows; ++r) {
        const PatentRow &row = CFFrm->model().row(r);
        if (row.holds() && !row.id.isEmpty())
            herbs.append({row.id, row.name, row.dosage, QStringLiteral("3"), QString()});
    }
    return ctx.checker.Check(herbs, ctx.Visit(), ctx.Patient());
}

void RxPanels::RefreshSafety()
{
    const QList<Finding> all = Findings();
    Pre_mfrm1->ShowFindings(all);
    Pre_mfrm2->ShowFindings(all);
}

bool RxPanels::ConfirmSafety()
{
    return ctx.gate.Pass(Findings(), ctx.confirm);
}

void RxPanels::ClearAll()
{
    Pre_mfrm1->Clear();
    Pre_mfrm2->Clear();
    CFFrm->Clear();
    Ope_MFrm->Clear();
    if (PreFrm->isVisible())
        PreFrm->imgCloseClick();
    ctx.gate.Reset();
}

RxPanels *AttachPrescriptions(TMainWinFrm &mw)
{
    if (RxPanels *existing = Prescriptions(mw))
        return existing;
    auto *panels = new RxPanels(mw);
    new RxScreens(mw);
    return panels;
}

RxPanels *Prescriptions(TMainWinFrm &mw)
{
    return mw.findChild<RxPanels *>(QStringLiteral("RxPanels"), Qt::FindDirectChildrenOnly);
}

} // namespace hs
