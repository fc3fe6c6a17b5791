#pragma once

#include "patients/patient_service.h"
#include "app/ui/tpanel.h"

#include <memory>

class QLineEdit;

namespace hs {

struct AppEnv;
class VisitSession;
class TPatInfoModFra;

// The patient bar: five boxes (name, gender, age, phone, address), the save
// button and the list of found patients. It works on the session's current
// patient and visit (PatId, outpatNum) and keeps the session's view of the
// patient (the details as typed, whether they are unsaved) up to date; the
// save button shows that state.
class TPatientBar : public TPanel
{
    Q_OBJECT
public:
    // The tile list `pnlLst` floats over `overlay` (the main window).
    TPatientBar(const AppEnv &env, VisitSession &session, QWidget *overlay);
    ~TPatientBar() override;

    TPanel *pnlPatName = nullptr;
    TPanel *pnlGender = nullptr;
    TPanel *pnlAge = nullptr;
    TPanel *pnlTel = nullptr;
    TPanel *pnlAddress = nullptr;
    QLineEdit *edtPatName = nullptr;
    QLineEdit *edtGender = nullptr;
    QLineEdit *edtAge = nullptr;
    QLineEdit *edtTel = nullptr;
    QLineEdit *edtAddress = nullptr;
    TPanel *pnlBtnSave = nullptr;
    QWidget *pnlLst = nullptr;
    TPatInfoModFra *ArrPatInfo[10] = {};

    void SetSignIn(const QString &shopId, const QString &userId);

    void SearchPat(const PatSearch &cond);
    void ClearPatInfo();
    void ClearPatList();
    TPatInfoModFra *GetPatInfo();
    void SavePatInfo();
    void PatInfoModFraBtnJZClick(TPatInfoModFra *tile);
    void ShowPatient(const PatTileData &pat, const QString &visitNum);
    // Typing in the boxes (the boxes call these on every edit).
    void edtPatNameChange();
    void edtTelChange();
    void edtAddressChange();
    void PatBoxChange(QLineEdit *box);
    void PatBoxReturn(QLineEdit *box);
    // Lays the boxes out over the bar's width; the tile list follows.
    void LayoutBoxes();
    void LayoutPatList(QWidget *under);
    // The bar's rounded regions.
    void RoundRegions();
    // Empties the tiles (after the first display).
    void InitTiles();

    // A selected patient's details typed over and not saved: a box whose text
    // differs from the value it keeps as saved.
    bool HasUnsavedDetails() const;

    // The saved value a patient box keeps beside its text.
    static QString SavedValue(const QLineEdit *box);
    static void SetSavedValue(QLineEdit *box, const QString &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetPatId(int id);
    // The save button's state, kept in the session.
    void SetDetailsUnsaved(bool unsaved);
    void PushPatient();
    void PatBoxMouseEnter(QLineEdit *box);

    std::unique_ptr<PatientService> m_patients;
    VisitSession &m_session;
    QWidget *m_overlay;
};

} // namespace hs
