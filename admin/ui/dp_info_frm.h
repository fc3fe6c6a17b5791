#pragma once

#include "app/ui/base_frm.h"

class QLabel;
class QLineEdit;
class QTimer;

namespace hs {

class TMainWinFrm;
class TPanel;

// "医疗机构": the clinic's profile and its business licence picture.
class TDpInfoFrm : public TBaseFrm
{
    Q_OBJECT
public:
    explicit TDpInfoFrm(TMainWinFrm &mainWin);

    static constexpr int kWidth = 520;
    static constexpr int kHeight = 600;

    QLineEdit *edtName = nullptr;
    QLineEdit *edtContactName = nullptr;
    QLineEdit *edtTel = nullptr;
    QLineEdit *edtAddress = nullptr;
    QLabel *imgBusinessLicense = nullptr;
    TPanel *pnlReadImg = nullptr;
    QTimer *tmr1 = nullptr;

    void tmr1Timer();
    void pnlReadImgClick();

private:
    TMainWinFrm &m_mainWin;
};

} // namespace hs
