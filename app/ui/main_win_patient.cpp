#include "app/ui/main_win_frm.h"

#include "app/core/pat_checks.h"
#include "app/ui/pat_info_mod_fra.h"
#include "app/ui/tpanel.h"

#include <QLabel>
#include <QLineEdit>

namespace hs {

QString TMainWinFrm::SavedValue(const QLineEdit *box)
{
    return box->property("hint").toString();
}

void TMainWinFrm::SetSavedValue(QLineEdit *box, const QString &value)
{
    box->setProperty("hint", value);
}

void TMainWinFrm::SetPatId(int id)
{
    const bool changed = PatId != id;
    PatId = id;
    edtPatName->setProperty("tag", id);
    if (changed)
        emit patientChanged();
}

QString TMainWinFrm::PatName() const
{
    return edtPatName->text().trimmed();
}

QString TMainWinFrm::PatGender() const
{
    return edtGender->text().trimmed();
}

QString TMainWinFrm::PatAge() const
{
    return edtAge->text().trimmed();
}

void TMainWinFrm::ShowPatient(const PatTileData &pat, const QString &visitNum)
{
    ClearPatList();
    const QPair<QLineEdit *, QString> fills[] = {
        {edtPatName, pat.Name}, {edtGender, pat.Gender}, {edtAge, pat.Age},
        {edtTel, pat.Tel},      {edtAddress, pat.Address}};
    for (const auto &[box, text] : fills) {
        box->setText(text);
        SetSavedValue(box, text);
    }
    outpatNum = visitNum;
    PatId = -1; // force the announcement below
    SetPatId(pat.PatId);
    pnlBtnSave->hide();
}

void TMainWinFrm::ClearPatInfo()
{
    SetPatId(0);
    for (QLineEdit *box : {edtPatName, edtGender, edtAge, edtTel, edtAddress}) {
        box->clear();
        SetSavedValue(box, QString());
    }
}

void TMainWinFrm::ClearPatList()
{
    for (TPatInfoModFra *tile : ArrPatInfo)
        tile->hide();
    pnlLst->hide();
}

TPatInfoModFra *TMainWinFrm::GetPatInfo()
{
    for (TPatInfoModFra *tile : ArrPatInfo) {
        if (!tile->isVisibleTo(pnlLst)) {
            tile->show();
            return tile;
        }
    }
    return nullptr;
}

void TMainWinFrm::LayoutPatList(QWidget *under)
{
    int shown = 0;
    for (TPatInfoModFra *tile : ArrPatInfo)
        shown += tile->isVisibleTo(pnlLst) ? 1 : 0;
    const QPoint at = under->mapTo(this, QPoint(0, under->height() + 4));
    pnlLst->setGeometry(at.x(), at.y(), TPatInfoModFra::kWidth,
                        qMax(1, shown * (TPatInfoModFra::kHeight + 2)));
}

void TMainWinFrm::SearchPat(const PatSearch &cond)
{
    ClearPatList();
    const std::optional<QList<PatTileData>> rows = m_patients->SearchPat(cond);
    if (!rows)
        return;
    if (!rows->isEmpty()) {
        for (const PatTileData &row : *rows) {
            TPatInfoModFra *tile = GetPatInfo();
            if (!tile)
                break;
            tile->PatId = QString::number(row.PatId);
            tile->lblName->setText(row.Name);
            tile->lblGender->setText(row.Gender);
            tile->lblAge->setText(row.Age);
            tile->lblTel->setText(row.Tel);
            tile->Address = row.Address;
        }
        LayoutPatList(cond.by == PatSearch::By::Tel1 ? pnlTel : pnlPatName);
        pnlLst->show();
        pnlLst->raise();
        pnlBtnSave->hide();
        return;
    }
    const QString gender = GuessGender(edtPatName->text());
    if (!gender.isEmpty())
        edtGender->setText(gender);
    pnlBtnSave->show();
}

void TMainWinFrm::PatInfoModFraBtnJZClick(TPatInfoModFra *tile)
{
    ClearPatInfo();
    PatVisitState state{PatId, outpatNum};
    if (!m_patients->ReceivePat(tile->PatId.toInt(), state))
        return;
    outpatNum = state.outpatNum;
    SetPatId(state.patId);
    const QPair<QLineEdit *, QString> fills[] = {
        {edtPatName, tile->lblName->text()}, {edtGender, tile->lblGender->text()},
        {edtAge, tile->lblAge->text()},      {edtTel, tile->lblTel->text()},
        {edtAddress, tile->Address}};
    for (const auto &[box, text] : fills) {
        box->setText(text);
        SetSavedValue(box, text);
    }
    edtGender->setFocus();
    ClearPatList();
}

void TMainWinFrm::SavePatInfo()
{
    PatInput in{edtPatName->text(), edtGender->text(), edtAge->text(), edtTel->text(),
                edtAddress->text()};
    PatVisitState state{PatId, outpatNum};
    const PatientService::SaveResult result = m_patients->SavePatInfo(in, state);
    if (edtAge->text() != in.age)
        edtAge->setText(in.age);
    if (result != PatientService::SaveResult::Saved)
        return;
    SetPatId(state.patId);
    outpatNum = state.outpatNum;
    for (QLineEdit *box : {edtPatName, edtGender, edtAge, edtTel, edtAddress})
        SetSavedValue(box, box->text());
    pnlBtnSave->hide();
}

void TMainWinFrm::PatBoxMouseEnter(QLineEdit *box)
{
    if (!box->hasFocus() && box->isEnabled() && box->isVisible()) {
        box->setFocus();
        box->end(false);
    }
}

void TMainWinFrm::PatBoxChange(QLineEdit *box)
{
    const QString saved = SavedValue(box);
    if (box->text().isEmpty() || saved.isEmpty())
        return;
    pnlBtnSave->setVisible(box->text() != saved);
}

void TMainWinFrm::edtPatNameChange()
{
    PatBoxChange(edtPatName);
    const QString name = edtPatName->text().trimmed();
    if (name.isEmpty()) {
        ClearPatInfo();
        return;
    }
    SearchPat({PatSearch::By::NamePrefix, name});
}

void TMainWinFrm::edtTelChange()
{
    PatBoxChange(edtTel);
    const QString tel = edtTel->text().trimmed();
    if (edtPatName->text().isEmpty() && IsTel1Query(tel))
        SearchPat({PatSearch::By::Tel1, tel});
}

void TMainWinFrm::edtAddressChange()
{
    if (PatId == 0 || SavedValue(edtPatName).isEmpty())
        return;
    pnlBtnSave->setVisible(edtAddress->text() != SavedValue(edtAddress));
}

void TMainWinFrm::PatBoxReturn(QLineEdit *box)
{
    if (box == edtPatName) {
        if (edtPatName->text().trimmed().size() >= 2 && edtPatName->property("tag").toInt() < 1)
            edtGender->setFocus();
    } else if (box == edtGender) {
        if (edtGender->text() == QStringLiteral("男") || edtGender->text() == QStringLiteral("女"))
            edtAge->setFocus();
    } else if (box == edtAge) {
        bool ok = false;
        edtAge->text().toInt(&ok);
        if (ok)
            edtTel->setFocus();
    } else if (box == edtTel) {
        const qsizetype n = edtTel->text().trimmed().size();
        if (n == 7 || n == 8 || n == 11)
            edtAddress->setFocus();
    } else if (box == edtAddress) {
        SavePatInfo();
    }
}

} // namespace hs
