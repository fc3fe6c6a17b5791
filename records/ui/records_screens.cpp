#include "records/ui/records_screens.h"

#include "app/ui/main_win_frm.h"
#include "app/ui/pr_tab_bar.h"
#include "app/ui/screenshots.h"
#include "app/ui/tclick_label.h"
#include "records/core/visit_list.h"
#include "records/ui/pat_med_frm.h"
#include "records/ui/pat_mod_fra.h"
#include "records/ui/records_attach.h"
#include "records/ui/reg_add_frm.h"
#include "records/ui/reg_list_frm.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>

#include <cstdio>

namespace hs {

namespace {

void settle(int ms = 300)
{
    SettleScreens(ms);
}

bool save(QWidget *w, const QDir &dir, const QString &name)
{
    return SaveScreen(w, dir, name);
}

} // namespace

bool RecordsScreenshots(TMainWinFrm &mw, const QDir &dir)
{
    auto *records = mw.findChild<RecordsAttachment *>(QStringLiteral("records"));
    if (!records)
        records = AttachRecords(mw);
    bool ok = true;

    TRegListFrm *list = records->regList();
    records->ShowRegList();
    settle();
    ok &= save(list, dir, QStringLiteral("records_visit_list.png"));
    // The first day's calendar, open over the list.
    if (QCalendarWidget *cal = list->dp1->calendarWidget()) {
        QWidget *popup = cal->window();
        popup->move(list->dp1->mapToGlobal(QPoint(0, list->dp1->height())));
        popup->show();
        settle();
        ok &= save(popup, dir, QStringLiteral("records_visit_list_calendar.png"));
        popup->hide();
    }
    // A month of visits, the ones never treated after them.
    list->dp1->setDate(list->dp2->date().addDays(-30));
    list->pnlSearchClick();
    settle();
    ok &= save(list, dir, QStringLiteral("records_visit_list_range.png"));
    list->dp1->setDate(list->dp2->date());
    list->pnlSearchClick();

    list->pnlDJClick();
    TRegAddFrm *reg = list->regAddFrm();
    settle();
    reg->edtTel->setFocus();
    reg->edtTel->setText(QStringLiteral("5678"));
    reg->edtTelChange();
    settle();
    ok &= save(reg, dir, QStringLiteral("records_registration.png"));
    reg->reject();

    // The record history of the first listed patient who came before today.
    TPatModFra *row = nullptr;
    for (TPatModFra *f : list->ArrTPatMod) {
        if (!f->isHidden() && f->row().clinicTimes > 1) {
            row = f;
            break;
        }
    }
    if (row) {
        list->lblClinicTimesClick(row);
        settle();
        TPatMedFrm *history = records->patMed();
        ok &= save(history, dir, QStringLiteral("records_history.png"));
        emit history->lblYear2->clicked();
        settle();
        ok &= save(history, dir, QStringLiteral("records_history_last_year.png"));
        history->reject();
    } else {
        std::fprintf(stderr, "records: no patient with earlier visits in the list\n");
        ok = false;
    }
    list->close();

    // A finished visit of today opened again: the consultation and the orders
    // as they were saved.
    records->ShowRegList();
    settle();
    TPatModFra *done = nullptr;
    for (TPatModFra *f : list->ArrTPatMod) {
        if (!f->isHidden() && !f->row().tcmDisease.isEmpty()
            && CanOpenForTreatment(f->row(), mw.session().UserId())) {
            done = f;
            break;
        }
    }
    if (done) {
        list->lblZLClick(done);
        mw.ActivatePrTab(mw.OrderTabs()->pnlPR1);
        settle(800);
        ok &= save(&mw, dir, QStringLiteral("records_visit_restored.png"));
    } else {
        std::fprintf(stderr, "records: no finished visit of today in the list\n");
        list->close();
        ok = false;
    }
    return ok;
}

} // namespace hs
