#pragma once

#include "app/ui/base_frm.h"

class QLineEdit;

namespace hs {

struct AppEnv;
class TPanel;

// "中医馆注册": a new clinic signs itself up from the login window.
class TRegUnitsFrm : public TBaseFrm
{
    Q_OBJECT
public:
    explicit TRegUnitsFrm(const AppEnv &env, QWidget *parent = nullptr);

    static constexpr int kWidth = 560;
    static constexpr int kHeight = 420;

    QLineEdit *edtName = nullptr;
    QLineEdit *edtAddr = nullptr;
    QLineEdit *edtcon = nullptr;
    QLineEdit *edtTel = nullptr;
    QLineEdit *edtPWD = nullptr;
    TPanel *pnlLogin = nullptr;

    void pnlLoginClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    const AppEnv &m_env;
};

// Opens the sign-up window over the owner (created on first use, kept).
void ShowRegUnits(const AppEnv &env, QWidget *owner);

} // namespace hs
