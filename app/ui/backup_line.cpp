#include "app/ui/backup_line.h"

#include "app/core/auto_backup.h"
#include "app/ui/colors.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/tpanel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace hs {

namespace {

// Keeps the line at the left of the top bar, below the program's name.
class TopBarPlacer : public QObject
{
public:
    TopBarPlacer(QWidget *bar, QLabel *line)
        : QObject(line)
        , m_line(line)
    {
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            m_line->setGeometry(62, 42, qMax(120, static_cast<QWidget *>(watched)->width() / 2 - 300), 16);
        return QObject::eventFilter(watched, event);
    }

private:
    QLabel *m_line;
};

void showLine(QLabel *line, const QString &text, const QColor &color)
{
    QPalette p = line->palette();
    p.setColor(QPalette::WindowText, color);
    line->setPalette(p);
    line->setText(text);
    line->setToolTip(text);
    line->setVisible(!text.isEmpty());
}

} // namespace

QLabel *AttachBackupLine(TMainWinFrm &mainWin, AutoBackup &backup)
{
    auto *line = new QLabel(mainWin.TopBar());
    line->setObjectName(QStringLiteral("lblBackup"));
    line->setFont(fonts::uiFont(9));
    new TopBarPlacer(mainWin.TopBar(), line);
    const QColor warn(255, 170, 60);
    showLine(line, backup.WarningText(), warn);
    QObject::connect(&backup, &AutoBackup::progressChanged, line,
        [line](const QString &text) { showLine(line, text, colors::dimText); });
    QObject::connect(&backup, &AutoBackup::finished, line, [line, &backup, warn] {
        showLine(line, backup.WarningText(), warn);
    });
    return line;
}

void BackUpBeforeEnd(AutoBackup &backup, const std::function<void()> &done)
{
    if (!backup.IsRunning() && !(backup.IsDue(AutoBackup::Moment::Close) && backup.Start())) {
        done();
        return;
    }
    auto *box = new TPanel(nullptr, QStringLiteral("正在备份数据…"));
    box->setObjectName(QStringLiteral("pnlBackupAtEnd"));
    box->setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    box->setColor(colors::dialog);
    box->setFont(fonts::uiFont(11));
    box->resize(360, 60);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        box->move(screen->availableGeometry().center() - box->rect().center());
    box->show();
    QObject::connect(&backup, &AutoBackup::progressChanged, box,
        [box](const QString &text) { box->setCaption(text); });
    QObject::connect(&backup, &AutoBackup::finished, box, [box, done] {
        box->deleteLater();
        done();
    });
}

} // namespace hs
