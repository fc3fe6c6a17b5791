#pragma once

#include "app/ui/base_frm.h"

class QTextEdit;

namespace hs {

// The precautions of a formula: one line per "|"-separated part, in a dialog
// titled "用药注意事项" placed 5 pixels from the right edge of the screen.
class TTabooFrm : public TBaseFrm
{
    Q_OBJECT
public:
    explicit TTabooFrm(QWidget *parent = nullptr);

    QTextEdit *edtTaboo = nullptr;

    void ShowTaboo(const QString &taboo);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace hs
