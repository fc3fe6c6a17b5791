#pragma once

#include "app/core/first_start.h"
#include "app/ui/base_frm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace hs {

class MessageSink;
class TPanel;

// The first start of a program without an installation: a new clinic on this
// computer (with or without the demo data) or a desk of a clinic on a central
// server. Accepted once the installation exists; installDir() names it.
class TFirstStartFrm : public TBaseFrm
{
    Q_OBJECT
public:
    TFirstStartFrm(const QString &programDir, MessageSink &sink, QWidget *parent = nullptr);

    QString installDir() const { return m_result.installDir; }
    const FirstStartResult &outcome() const { return m_result; }
    FirstStartRunner &runner() { return m_runner; }

    QRadioButton *rbLocal = nullptr;
    QCheckBox *chkDemo = nullptr;
    QRadioButton *rbCentral = nullptr;
    QLineEdit *edtHost = nullptr;
    QLineEdit *edtPort = nullptr;
    QLineEdit *edtDatabase = nullptr;
    QLineEdit *edtLogin = nullptr;
    QLineEdit *edtPassword = nullptr;
    QLineEdit *edtKey = nullptr;
    QLabel *lblFolder = nullptr;
    QLabel *lblBusy = nullptr;
    TPanel *pnlOk = nullptr;
    TPanel *pnlExit = nullptr;

    void rbClick();
    void pnlOkClick();
    void pnlExitClick();

private:
    void finished(const FirstStartResult &result);

    QString m_programDir;
    MessageSink &m_sink;
    FirstStartPlan m_plan;
    FirstStartRunner m_runner;
    FirstStartResult m_result;
};

} // namespace hs
