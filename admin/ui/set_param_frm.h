#pragma once

#include "admin/core/herb_catalogue.h"
#include "admin/core/ope_prices.h"
#include "admin/core/staff_accounts.h"
#include "app/ui/base_frm.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class QTimer;

namespace hs {

class TAddGoodsFrm;
class TMainWinFrm;
class TPanel;

// The settings window of the signed-in clinic: herb prices and stock,
// the treatment price, and the staff accounts with their rights. Each
// opening checks the signed-in account's right for what it shows.
class TSetParamFrm : public TBaseFrm
{
    Q_OBJECT
public:
    explicit TSetParamFrm(TMainWinFrm &mainWin);

    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 660;

    // "中药/针灸价格设置" and "员工管理": false (and a message) when the
    // signed-in account lacks the right; the window then stays closed.
    bool OpenPriceMode();
    bool OpenStaffMode();

    void GetHerb();
    void GetOpe();
    void GetUser(const QString &shopid);

    void edtHerNameChange();
    void pnlAddGoodsClick();
    void pnlHerbSaveClick();
    void DeleteHerbClick();
    void pnlOpeSaveClick();
    void sgUserClick(int row);
    void pnl1Click();
    void pnl21Click();

    int editedUserId() const { return m_editId; }
    const QList<HerbRow> &herbRows() const { return m_herbs; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildHerbPage();
    void buildOpePage();
    void buildStaffPage();
    void FormShow();
    void tmr1Timer();
    void pgChange(int index);
    void ShowHerbs();
    void sgHerbLstChanged(int row, int col);
    void sgOpeChanged(int row, int col);
    bool HasRight(const QString &caption);

    // The controls, by the names the window gives them (tests find them so).
    QTabWidget *pg = nullptr;
    QWidget *tsHerbPriceSet = nullptr;
    QWidget *tsOpePriceSet = nullptr;
    QWidget *tsPower = nullptr;

    QLineEdit *edtHerName = nullptr;
    TPanel *pnlAddGoods = nullptr;
    TPanel *pnlHerbSave = nullptr;
    TPanel *pnlHerbRefresh = nullptr;
    QTableWidget *sgHerbLst = nullptr;

    QTableWidget *sgOpe = nullptr;
    TPanel *pnlOpeSave = nullptr;
    TPanel *pnlOpeRefresh = nullptr;

    QTableWidget *sgUser = nullptr;
    QLineEdit *edtTel1 = nullptr;
    QLineEdit *edtPwd1 = nullptr;
    QLineEdit *edtName1 = nullptr;
    QComboBox *cbbGender1 = nullptr;
    QCheckBox *chkPower[8] = {};
    QLineEdit *edtFee = nullptr;
    QComboBox *cbbRole = nullptr;
    QTableWidget *sgPer = nullptr;
    TPanel *pnl1 = nullptr;
    TPanel *pnl21 = nullptr;

    QTimer *tmr1 = nullptr;
    // When the last good backup was made and where (embedded installations).
    QLabel *lblBackup = nullptr;

    TMainWinFrm &m_mainWin;
    TAddGoodsFrm *m_addGoods = nullptr;
    QList<HerbRow> m_herbs;
    QList<OpeRow> m_opes;
    QList<StaffRow> m_staff;
    int m_editId = 0;
    bool m_filling = false;
};

} // namespace hs
