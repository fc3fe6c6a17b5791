#pragma once

#include "app/ui/base_frm.h"
#include "records/core/reg_service.h"

class QCheckBox;
class QLineEdit;
class QTableWidget;

namespace hs {

class TClickLabel;
class TMainWinFrm;
class TPanel;

// "就诊登记": a new patient with a first visit, or one more visit of a patient
// picked from the match list that fills while the name or phone is typed.
class TRegAddFrm : public TBaseFrm
{
    Q_OBJECT
public:
    explicit TRegAddFrm(TMainWinFrm &mw, QWidget *parent = nullptr);

    static constexpr int kClientWidth = 632;
    static constexpr int kClientHeight = 432;

    TPanel *pnlTel = nullptr;
    QLineEdit *edtTel = nullptr;
    TPanel *pnlPatName = nullptr;
    QLineEdit *edtPatName = nullptr;
    TPanel *pnlGender = nullptr;
    QCheckBox *chkMale = nullptr;
    QCheckBox *chkFemale = nullptr;
    TPanel *pnlAge = nullptr;
    QLineEdit *edtAge = nullptr;
    TPanel *pnlAddress = nullptr;
    QLineEdit *edtAddress = nullptr;
    TPanel *pnlSave = nullptr;
    TPanel *pnlImgIco = nullptr;
    TPanel *pnlLst = nullptr;
    QTableWidget *sgPat = nullptr;
    TPanel *pnlCloseSearch = nullptr;

    // The picked patient (the tag of edtPatName); 0: a new patient.
    int pickedPatId() const { return m_pickedPatId; }

    void Init();
    void SavePatInfo();
    void pnlSaveClick();
    void edtPatNameChange();
    void edtTelChange();
    void sgPatClick();
    void NextCtrl(QWidget *field);
    void reject() override;

signals:
    // A visit was registered; the list reloads and opens it.
    void registered(const hs::RegResult &result);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillMatches(const std::optional<QList<PatTileData>> &rows);
    void PlaceIco(TPanel *beside);
    void Finish(const RegResult &r);

    TMainWinFrm &m_mw;
    int m_pickedPatId = 0;
};

} // namespace hs
