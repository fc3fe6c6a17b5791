#include "consult/ui/consult_screenshots.h"

#include "patients/patient_service.h"
#include "app/ui/lit_search_box.h"
#include "app/ui/load_panel.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/screenshots.h"
#include "app/ui/pr_tab_bar.h"
#include "app/ui/tpanel.h"
#include "consult/ui/ai_main_frm.h"
#include "consult/ui/complaint_frm.h"
#include "consult/ui/consult_attach.h"
#include "consult/ui/sel_sym_fra.h"
#include "consult/ui/sym_option_frm.h"
#include "consult/ui/syn_frm.h"
#include "consult/ui/tongue_pic_frm.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QThread>

#include <cstdio>

namespace hs {

namespace {

void settle(int ms = 200)
{
    SettleScreens(ms);
}

bool save(QWidget *w, const QDir &dir, const QString &name)
{
    return SaveScreen(w, dir, name);
}

// Types into the symptom search and picks the entry with this exact name.
void pick(TAiMainFrm *ai, const QString &typed, const QString &name)
{
    ai->edtSearch->setFocus();
    ai->edtSearch->setText(typed);
    for (int i = 0; i < ai->LstSym->count(); ++i) {
        if (ai->LstSym->item(i)->text() == name) {
            ai->LstSym->setCurrentRow(i);
            ai->LstSymDblClick();
            return;
        }
    }
    std::fprintf(stderr, "screens: %s not found in the symptom search\n", qPrintable(name));
}

} // namespace

ConsultScreens::ConsultScreens(ConsultationParts *parts, TMainWinFrm &mw)
    : QObject(parts), m_parts(parts), m_mw(mw)
{
    setObjectName(QStringLiteral("hs_screenshots"));
}

bool ConsultScreens::take(const QString &dirPath)
{
    const QDir dir(dirPath);
    TAiMainFrm *ai = m_parts->ai;
    bool ok = true;
    m_mw.findChild<TLitSearchBox *>(QStringLiteral("pnlSBox"))->pnlSCloseClick();
    m_mw.imgBtnClearClick();
    PatTileData pat;
    pat.PatId = m_mw.session().PatId() > 0 ? m_mw.session().PatId() : 1;
    pat.Name = QStringLiteral("王阿姨");
    pat.Gender = QStringLiteral("女");
    pat.Age = QStringLiteral("56");
    m_mw.ShowPatient(pat, m_mw.session().outpatNum());
    settle();

    pick(ai, QStringLiteral("WWZT"), QStringLiteral("胃脘胀痛"));
    pick(ai, QStringLiteral("AQ"), QStringLiteral("嗳气"));
    pick(ai, QStringLiteral("口苦"), QStringLiteral("口苦"));
    pick(ai, QStringLiteral("XT"), QStringLiteral("胁痛"));
    pick(ai, QStringLiteral("TBB"), QStringLiteral("苔薄白"));
    pick(ai, QStringLiteral("MX"), QStringLiteral("脉弦"));
    ai->lblCloseSrcClick();
    // The first symptom becomes the main symptom: the herb groups of it show.
    if (!ai->ArrSelSym.isEmpty() && ai->ArrSelSym[0]->isVisibleTo(ai))
        ai->lblAIClick(ai->ArrSelSym[0]);
    settle(300);
    ok &= save(&m_mw, dir, QStringLiteral("consult_chips.png"));
    ok &= save(m_parts->syn, dir, QStringLiteral("consult_results.png"));

    ai->edtSearch->setFocus();
    ai->edtSearch->setText(QStringLiteral("T"));
    settle();
    ok &= save(&m_mw, dir, QStringLiteral("consult_search.png"));
    ai->lblCloseSrcClick();

    m_mw.pnlTitClick(m_mw.findChild<TPanel *>(QStringLiteral("pnlTit4")));
    settle(300);
    if (TSymOptionFrm *panel = m_parts->options[3]) {
        for (TSelSymFra *option : panel->shownOptions()) {
            if (option->sym.childTag == QStringLiteral("1")) {
                ai->SelectOption(option);
                break;
            }
        }
    }
    settle(300);
    ok &= save(&m_mw, dir, QStringLiteral("consult_options.png"));
    if (ai->hintWindow()) {
        ok &= save(ai->hintWindow(), dir, QStringLiteral("consult_followup.png"));
        ai->hintWindow()->hide();
    }

    m_mw.pnlTitClick(m_mw.findChild<TPanel *>(QStringLiteral("pnlTit5")));
    settle(300);
    if (TSymOptionFrm *panel = m_parts->options[4]) {
        if (TSelSymFra *option = panel->findOption(QStringLiteral("苔黄腻"))) {
            ai->ShowTonguePicture(option);
            settle();
            ok &= save(ai->tonguePicFrm(), dir, QStringLiteral("consult_tongue.png"));
            ai->tonguePicFrm()->hide();
        }
    }

    ai->pnlComplaintClick();
    if (TComplaintFrm *box = ai->complaintFrm()) {
        box->edtComplaint->setPlainText(
            QStringLiteral("胃脘胀痛两周，嗳气频作，遇恼怒加重，不渴，舌苔薄白，脉弦"));
        box->pnlReadClick();
        settle();
        ok &= save(box, dir, QStringLiteral("consult_complaint.png"));
        box->hide();
    }
    return ok;
}

} // namespace hs
