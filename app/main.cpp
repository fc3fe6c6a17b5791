#include "app/core/app_env.h"
#include "app/core/loader_knowledge_loads.h"
#include "app/ui/desktop_launcher.h"
#include "app/ui/dialog_question_box.h"
#include "app/ui/login_frm.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/msg_box_sink.h"
#include "app/ui/print_sink.h"
#include "app/ui/screenshots.h"
#include "data/db/dmserver.h"
#include "data/db/install_settings.h"
#include "data/text/cipher.h"
#include "data/text/clock.h"
#include "records/ui/records_attach.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("hengsu"));
    QApplication::setApplicationDisplayName(QStringLiteral("衡素诊疗台"));
    QApplication::setQuitOnLastWindowClosed(false);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSize(10);
    QApplication::setFont(font);

    const QStringList args = QCoreApplication::arguments();
    const qsizetype screenshotsAt = args.indexOf(QStringLiteral("--screenshots"));
    hs::MsgBoxSink boxSink;
    hs::PrintSink printSink;
    hs::MessageSink &sink = screenshotsAt > 0 ? static_cast<hs::MessageSink &>(printSink)
                                              : static_cast<hs::MessageSink &>(boxSink);

    const QString programDir = QCoreApplication::applicationDirPath();
    QString settingsError;
    const hs::InstallSettings settings = hs::InstallSettings::load(programDir, &settingsError);
    hs::TDMServer db(settings, &sink);
    if (!settingsError.isEmpty())
        sink.showMessage(settingsError, hs::MessageSink::Kind::Standard);
    const hs::Cipher cipher(settings.keyText);
    const hs::SystemClock clock;
    hs::DesktopLauncher launcher;
    hs::DialogQuestionBox question;
    hs::LoaderKnowledgeLoads loads(db, cipher);

    hs::AppEnv env;
    env.db = &db;
    env.cipher = &cipher;
    env.sink = &sink;
    env.clock = &clock;
    env.launcher = &launcher;
    env.question = &question;
    env.loads = &loads;
    env.programDir = programDir;
    env.siteBase = settings.siteBase;

    hs::TMainWinFrm mainWin(env);
    hs::AttachRecords(mainWin);
    QObject::connect(&mainWin, &hs::TMainWinFrm::endRequested, &app, &QCoreApplication::quit);

    if (screenshotsAt > 0)
        return hs::RunScreenshots(env, mainWin, args.mid(screenshotsAt + 1));

    hs::TLoginFrm login(env, &mainWin);
    if (login.exec() != QDialog::Accepted)
        return 0;
    return app.exec();
}
