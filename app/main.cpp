#include "app/core/app_env.h"
#include "app/core/auto_backup.h"
#include "app/core/instance_lock.h"
#include "app/ui/backup_line.h"
#include "app/ui/first_start_frm.h"
#include "app/ui/program_question_box.h"
#include "app/ui/program_services.h"
#include "app/ui/login_frm.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/msg_box_sink.h"
#include "app/workstation/sign_up_link.h"
#include "app/workstation/workstation.h"
#include "data/db/install_folder.h"
#include "data/log/log_categories.h"
#include "data/log/log_file.h"
#include "updater/startup_recovery.h"
#include "updater/update_messages.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QLockFile>
#include <QProcess>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("hengsu"));
    QApplication::setApplicationDisplayName(QStringLiteral("衡素诊疗台"));
    QApplication::setQuitOnLastWindowClosed(false);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSize(10);
    QApplication::setFont(font);

    // Qt's own dialog buttons in Chinese (确定/取消), from Debian's translations.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);

    const QStringList args = QCoreApplication::arguments();
    hs::MsgBoxSink sink;

    const QString programDir = QCoreApplication::applicationDirPath();
    if (!hs::LogFile::install(programDir, QStringLiteral("hengsu")))
        qCWarning(lcApp) << "cannot write the log in" << programDir + QStringLiteral("/log");

    const QString dbDir = programDir + QStringLiteral("/db");
    // A program folder without an installation: the first start makes one, here
    // or, for a program installed by the system, in the user's own folder,
    // whose copy of the programs runs from then on (and is what renova updates).
    if (!QDir(dbDir).exists() || QDir(dbDir).isEmpty()) {
        const hs::FirstStartPlan plan = hs::PlanFirstStart(programDir, hs::DefaultUserInstallDir());
        const bool installedElsewhere = plan.copyPrograms
            && QFile::exists(plan.installDir + QStringLiteral("/db/hengsu.conf"));
        QString installDir = plan.installDir;
        if (!installedElsewhere) {
            hs::TFirstStartFrm first(programDir, sink);
            if (first.exec() != QDialog::Accepted)
                return 0;
            installDir = first.installDir();
        }
        if (QDir(installDir) != QDir(programDir)) {
            const QString program = QDir(installDir).filePath(QStringLiteral("hengsu"));
            if (!QProcess::startDetached(program, {}, installDir)) {
                qCWarning(lcApp) << "cannot start" << program;
                sink.showMessage(QStringLiteral("无法启动 %1").arg(QDir::toNativeSeparators(program)));
                return 1;
            }
            return 0;
        }
    }
    // One program on one installation at a time: a second start would save
    // over the first one's visits.
    std::unique_ptr<QLockFile> lock;
    if (QDir(dbDir).exists()) {
        lock = hs::LockInstallation(dbDir);
        if (!lock) {
            // renova holds the lock too while it replaces the files.
            sink.showMessage(hs::updateInProgress(programDir) ? hs::renova::updateBusy()
                                                              : hs::AlreadyRunningText());
            return 0;
        }
    }
    // An update cut short is finished or undone before any database is opened.
    const hs::StartupRecovery recovery = hs::recoverInterruptedUpdate(programDir);
    if (recovery.restart) {
        // The folder holds another program than this one now: that one runs.
        lock.reset();
        hs::restartInstalledProgram(programDir, args.mid(1));
        sink.showMessage(hs::renova::startFailed(), hs::MessageSink::Kind::Standard);
        return 1;
    }
    if (!recovery.message.isEmpty())
        sink.showMessage(recovery.message, hs::MessageSink::Kind::Standard);
    if (!recovery.canStart)
        return 1;
    if (QString why; !hs::RestrictInstallationFolder(dbDir, &why))
        qCWarning(lcApp) << "cannot make db/ owner-only:" << why;

    hs::ProgramQuestionBox confirm;
    const hs::ProgramServices services(programDir, sink, confirm);
    const hs::AppEnv &env = services.env();

    // The day's backup of an embedded installation (on its own thread).
    hs::AutoBackup autoBackup(services.settings(), services.clock());
    hs::TMainWinFrm mainWin(env);
    // The first close of the day backs up before the program ends.
    QObject::connect(&mainWin, &hs::TMainWinFrm::endRequested, &app, [&autoBackup] {
        hs::BackUpBeforeEnd(autoBackup, [] { QCoreApplication::quit(); });
    });
    hs::AttachBackupLine(mainWin, autoBackup);
    hs::AttachWorkstation(mainWin);

    hs::TLoginFrm login(env, &mainWin);
    hs::AttachSignUp(login, env);
    if (login.exec() != QDialog::Accepted)
        return 0;
    if (autoBackup.IsDue(hs::AutoBackup::Moment::Start))
        autoBackup.Start();
    return app.exec();
}
