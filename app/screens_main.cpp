// hengsu-screens: pictures of the real windows for the manual and reviews.
// It makes a throw-away demo installation in a temporary folder (with the
// hengsu-admin and hengsu-tongue beside it), signs in with the demo account
// and writes PNG pictures of each step into the folder it is given. It never
// touches an installation of the clinic, and it is not part of the package.
//   hengsu-screens OUT_DIR
#include "admin/ui/admin_screenshots.h"
#include "app/core/app_env.h"
#include "app/core/auto_backup.h"
#include "app/ui/backup_line.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/print_sink.h"
#include "app/ui/program_services.h"
#include "app/ui/screenshots.h"
#include "app/workstation/workstation.h"
#include "records/ui/records_screens.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>

#include <cstdio>
#include <functional>

namespace {

// The record windows' pictures, asked for by the picture run like every
// docked part's: a child of the main window named "hs_screenshots".
class RecordsScreensHook : public QObject
{
    Q_OBJECT
public:
    explicit RecordsScreensHook(hs::TMainWinFrm &mw)
        : QObject(&mw)
        , m_mw(mw)
    {
        setObjectName(QStringLiteral("hs_screenshots"));
    }
    Q_INVOKABLE bool take(const QString &dir) { return hs::RecordsScreenshots(m_mw, QDir(dir)); }

private:
    hs::TMainWinFrm &m_mw;
};

// The run answers the program's own questions (an unsaved visit before the
// bin) with yes and says so: no box may wait for a hand that is not there.
class AnsweringYes final : public hs::QuestionBox
{
public:
    bool ask(const QString &text, const QString &) override
    {
        std::fprintf(stderr, "screens: answered yes: %s\n", qPrintable(text));
        return true;
    }
};

struct DemoAccount
{
    QString user;
    QString password;
};

// Runs a program beside this one; its standard output, or nothing when it
// could not run or failed (what it said goes to standard error).
bool RunBeside(const QString &name, const QStringList &args, QString *output = nullptr)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForStarted() || !p.waitForFinished(-1)) {
        std::fprintf(stderr, "screens: cannot run %s\n", qPrintable(program));
        return false;
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (output)
        *output = out;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s", qPrintable(out));
        return false;
    }
    return true;
}

QString PrintedValue(const QString &text, const QString &label)
{
    const QRegularExpression line(QStringLiteral("^\\s*%1:\\s*(\\S+)").arg(label),
                                  QRegularExpression::MultilineOption);
    return line.match(text).captured(1);
}

// A demo installation in dir, with the knowledge data when they load.
bool MakeDemoInstallation(const QString &dir, DemoAccount *account)
{
    QStringList args{QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--dir"), dir};
    const QString knowledge = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("knowledge"));
    if (QFileInfo(knowledge).isDir())
        args << QStringLiteral("--knowledge") << knowledge;
    QString printed;
    if (!RunBeside(QStringLiteral("hengsu-admin"), args, &printed)) {
        // The pictures need the clinic and its account more than the knowledge.
        std::fprintf(stderr, "screens: the knowledge data did not load; going on without them\n");
        if (!RunBeside(QStringLiteral("hengsu-admin"),
                       {QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--force"),
                        QStringLiteral("--no-knowledge"), QStringLiteral("--dir"), dir},
                       &printed))
            return false;
    }
    account->user = PrintedValue(printed, QStringLiteral("用户名"));
    account->password = PrintedValue(printed, QStringLiteral("密码"));
    if (account->user.isEmpty() || account->password.isEmpty()) {
        std::fprintf(stderr, "screens: the demo installation printed no account\n%s", qPrintable(printed));
        return false;
    }
    // The schematic tongue pictures of the demo's tongue options.
    if (!RunBeside(QStringLiteral("hengsu-tongue"), {QStringLiteral("--dir"), dir}))
        std::fprintf(stderr, "screens: the tongue pictures were not drawn\n");
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("hengsu"));
    QApplication::setApplicationDisplayName(QStringLiteral("衡素诊疗台"));
    QApplication::setQuitOnLastWindowClosed(false);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSize(10);
    QApplication::setFont(font);
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);

    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: hengsu-screens OUT_DIR\n");
        return 2;
    }
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "screens: no temporary folder: %s\n", qPrintable(work.errorString()));
        return 1;
    }
    DemoAccount account;
    if (!MakeDemoInstallation(work.path(), &account))
        return 1;

    hs::PrintSink sink;
    const QString programDir = work.path();
    AnsweringYes confirm;
    const hs::ProgramServices services(programDir, sink, confirm);
    const hs::AppEnv &env = services.env();

    hs::AutoBackup autoBackup(services.settings(), services.clock());
    hs::TMainWinFrm mainWin(env);
    hs::AttachBackupLine(mainWin, autoBackup);
    hs::AttachWorkstation(mainWin);
    new RecordsScreensHook(mainWin);

    qputenv("HENGSU_DEMO_USER", account.user.toUtf8());
    qputenv("HENGSU_DEMO_PASSWORD", account.password.toUtf8());
    const int rc = hs::RunScreenshots(env, mainWin, args);
    return rc != 0 ? rc : hs::RunAdminScreenshots(env, mainWin, args);
}

#include "screens_main.moc"
