#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace hs {

class Updater;

// The updater window: a warning label, the progress bar and the two buttons.
// All work happens in Updater; the window shows its progress.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(Updater &updater, QWidget *parent = nullptr);

    QLabel *lbl1 = nullptr;
    QProgressBar *pb = nullptr;
    QPushButton *btn1 = nullptr;
    QPushButton *btnUpt = nullptr;
    QTimer *tmr1 = nullptr;

    void btn1Click();
    void btnUptClick();
    void tmr1Timer();

private:
    void Init();

    Updater &m_updater;
};

} // namespace hs
