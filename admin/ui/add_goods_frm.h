#pragma once

#include "app/ui/base_frm.h"

class QComboBox;
class QLineEdit;

namespace hs {

class TMainWinFrm;
class TPanel;

// "添加新物品": a new item of the clinic's catalogue.
class TAddGoodsFrm : public TBaseFrm
{
    Q_OBJECT
public:
    TAddGoodsFrm(TMainWinFrm &mainWin, QWidget *parent = nullptr);

    static constexpr int kWidth = 420;
    static constexpr int kHeight = 420;

    QLineEdit *edtName = nullptr;
    QLineEdit *edtPrice = nullptr;
    QLineEdit *edtSpec = nullptr;
    QComboBox *cbbUseUnit = nullptr;
    QComboBox *cbbSaleUint = nullptr;
    QComboBox *cbbClass = nullptr;
    QLineEdit *edtStock = nullptr;
    TPanel *pnlSave = nullptr;

    void pnlSaveClick();

signals:
    // An item was written; the main window's catalogue list has read it.
    void goodsAdded(const QString &name);

protected:
    void showEvent(QShowEvent *event) override;

private:
    TMainWinFrm &m_mainWin;
};

} // namespace hs
