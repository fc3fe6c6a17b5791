#include "updater/form1.h"

#include "updater/updater.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <climits>

namespace hs {

TForm1::TForm1(Updater &updater, QWidget *parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_updater(updater)
{
    Init();
    connect(btn1, &QPushButton::clicked, this, &TForm1::btn1Click);
    connect(btnUpt, &QPushButton::clicked, this, &TForm1::btnUptClick);
    connect(tmr1, &QTimer::timeout, this, &TForm1::tmr1Timer);

    connect(&m_updater, &Updater::transferStarted, this, [this](qint64 total) {
        // An unknown length shows a busy bar until the end.
        pb->setMaximum(total > 0 ? int(std::min<qint64>(total, INT_MAX)) : 0);
        pb->setValue(0);
    });
    connect(&m_updater, &Updater::transferProgress, this, [this](qint64 received) {
        if (pb->maximum() > 0)
            pb->setValue(int(std::min<qint64>(received, pb->maximum())));
    });
    connect(&m_updater, &Updater::transferFinished, this, [this] {
        if (pb->maximum() == 0)
            pb->setMaximum(1);
        pb->setValue(pb->maximum());
        tmr1->start();
    });
    connect(&m_updater, &Updater::downloadEnded, this, [this](bool) { btn1->setEnabled(true); });
    connect(&m_updater, &Updater::retryOffered, this, [this] { btnUpt->setVisible(true); });
    connect(&m_updater, &Updater::installEnded, this, [this](bool) { btnUpt->setVisible(false); });
}

void TForm1::Init()
{
    setWindowTitle(QStringLiteral("衡素AI经方系统更新助手"));
    setFixedSize(484, 231);

    lbl1 = new QLabel(QStringLiteral("升级过程中不能关闭更新助手(可能出现卡顿状态)"), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setGeometry(24, 24, 436, 24);
    lbl1->setAlignment(Qt::AlignCenter);

    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setGeometry(24, 68, 436, 22);
    pb->setRange(0, 100);
    pb->setValue(0);
    pb->setTextVisible(false);

    btn1 = new QPushButton(QStringLiteral("获取新版本"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setGeometry(172, 116, 140, 34);

    btnUpt = new QPushButton(QStringLiteral("更新"), this);
    btnUpt->setObjectName(QStringLiteral("btnUpt"));
    btnUpt->setGeometry(172, 166, 140, 34);
    btnUpt->setVisible(false);

    tmr1 = new QTimer(this);
    tmr1->setObjectName(QStringLiteral("tmr1"));
    tmr1->setInterval(100);
    tmr1->setSingleShot(true);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TForm1::btn1Click()
{
    btn1->setEnabled(false);
    m_updater.startDownload();
    if (!m_updater.isDownloading())
        btn1->setEnabled(true);
}

void TForm1::btnUptClick()
{
    tmr1->start();
}

void TForm1::tmr1Timer()
{
    tmr1->stop();
    btn1->setEnabled(false);
    m_updater.installStep();
    btn1->setEnabled(true);
}

} // namespace hs
