#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace hs {

// The first start of a program folder without an installation (no
// db/hengsu.conf): a new clinic on this computer or a desk of a clinic on a
// central server. The installation is made by hengsu-admin init, the same
// code an administrator runs, in a folder the clinic's user owns, so that the
// updater can replace the programs there.

struct FirstStartRequest
{
    enum class Kind { Embedded, CentralDesk };
    Kind kind = Kind::Embedded;
    bool demo = true; // embedded: with the demo clinic and its account

    // Central desk: the clinic's database login and the installation's key text.
    QString host;
    int port = 5432;
    QString database;
    QString login;
    QString password;
    QString keyText;
};

// Where the installation goes: the program folder itself when its user may
// write there (a folder of its own), else the user's data folder, into which
// the programs are copied first.
struct FirstStartPlan
{
    QString installDir;
    bool copyPrograms = false;
};

FirstStartPlan PlanFirstStart(const QString &programDir, const QString &userDataDir);

// The user's own folder for an installation of a package-installed program:
// $XDG_DATA_HOME/hengsu, else ~/.local/share/hengsu.
QString DefaultUserInstallDir();

// Empty when the request can be carried out, else the message to show
// ("请填写服务器地址", …), checked in the order of the window's boxes.
QString ChkFirstStart(const FirstStartRequest &request);

// Copies the programs and the knowledge data of programDir into installDir
// (never db/, log/ or earlier backups); false with the reason.
[[nodiscard]] bool CopyProgramFolder(
    const QString &programDir, const QString &installDir, QString *error);

// The demo account hengsu-admin init printed ("用户名: …", "密码: …").
struct FirstAccount
{
    QString userName;
    QString password;
    bool isEmpty() const { return userName.isEmpty(); }
};
FirstAccount ReadFirstAccount(const QString &initOutput);

struct FirstStartResult
{
    bool ok = false;
    QString installDir;
    FirstAccount account;
    QString message; // the failure to show, or what to do next
};

// Runs hengsu-admin init of installDir for the request, without blocking the
// window: `done` is called once with the outcome. Secrets go to init through
// owner-only files in a temporary folder removed afterwards, never on its
// command line. A second call while one runs is refused.
class FirstStartRunner
{
public:
    FirstStartRunner();
    ~FirstStartRunner();

    // The init program (tests name the built one); default: beside installDir.
    void setAdminProgram(const QString &path) { m_adminProgram = path; }
    bool isRunning() const;

    void start(const FirstStartPlan &plan, const FirstStartRequest &request,
               const QString &programDir, std::function<void(const FirstStartResult &)> done);

private:
    void finish(int exitCode, QProcess::ExitStatus status);

    QString m_adminProgram;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QTemporaryDir> m_secrets;
    FirstStartPlan m_plan;
    FirstStartRequest::Kind m_kind = FirstStartRequest::Kind::Embedded;
    bool m_demo = false;
    std::function<void(const FirstStartResult &)> m_done;
};

} // namespace hs
