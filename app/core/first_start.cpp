#include "app/core/first_start.h"

#include "data/log/log_categories.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <unistd.h>

namespace hs {

namespace {

// What a program folder holds besides the installation: the programs and the
// knowledge data they set an installation up from.
const QStringList kPrograms{QStringLiteral("hengsu"), QStringLiteral("renova"),
                            QStringLiteral("hengsu-admin"), QStringLiteral("hengsu-tongue")};
const QString kKnowledge = QStringLiteral("knowledge");

bool writeSecret(const QString &dir, const QString &name, const QString &text, QString *path)
{
    QFile f(QDir(dir).filePath(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray bytes = text.toUtf8() + '\n';
    if (f.write(bytes) != bytes.size())
        return false;
    *path = f.fileName();
    return true;
}

} // namespace

QString DefaultUserInstallDir()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/hengsu");
}

FirstStartPlan PlanFirstStart(const QString &programDir, const QString &userDataDir)
{
    // A folder the user may write to is the installation itself (a developer's
    // build, an unpacked copy); a system folder is only the source of a copy.
    const QByteArray native = QFile::encodeName(programDir);
    if (::access(native.constData(), W_OK) == 0)
        return {programDir, false};
    return {userDataDir, true};
}

QString ChkFirstStart(const FirstStartRequest &r)
{
    if (r.kind == FirstStartRequest::Kind::Embedded)
        return {};
    if (r.host.trimmed().isEmpty())
        return QStringLiteral("请填写服务器地址");
    if (r.port <= 0 || r.port > 65535)
        return QStringLiteral("端口应为1至65535之间的数字");
    if (r.database.trimmed().isEmpty())
        return QStringLiteral("请填写数据库名称");
    if (r.login.trimmed().isEmpty())
        return QStringLiteral("请填写本诊所的数据库账号");
    if (r.password.isEmpty())
        return QStringLiteral("请填写数据库账号的密码");
    if (r.keyText.trimmed().isEmpty())
        return QStringLiteral("请填写安装密钥（服务商提供的密钥文字）");
    return {};
}

bool CopyProgramFolder(const QString &programDir, const QString &installDir, QString *error)
{
    QDir target(installDir);
    if (!target.mkpath(QStringLiteral("."))) {
        *error = QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(installDir));
        return false;
    }
    QStringList files;
    for (const QString &name : kPrograms) {
        if (QFileInfo::exists(QDir(programDir).filePath(name)))
            files.append(name);
    }
    QDirIterator it(QDir(programDir).filePath(kKnowledge), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(programDir).relativeFilePath(it.next()));
    if (!files.contains(QStringLiteral("hengsu")) || !files.contains(QStringLiteral("hengsu-admin"))) {
        *error = QStringLiteral("程序文件夹 %1 不完整，请重新安装").arg(QDir::toNativeSeparators(programDir));
        return false;
    }
    for (const QString &rel : std::as_const(files)) {
        const QString from = QDir(programDir).filePath(rel);
        const QString to = target.filePath(rel);
        target.mkpath(QFileInfo(rel).path());
        QFile::remove(to);
        if (!QFile::copy(from, to)) {
            *error = QStringLiteral("无法复制 %1").arg(QDir::toNativeSeparators(from));
            return false;
        }
        // Programs stay executable, data readable by the owner only.
        QFile::setPermissions(to, QFileInfo(from).isExecutable() && !rel.startsWith(kKnowledge)
                                      ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      : QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

FirstAccount ReadFirstAccount(const QString &initOutput)
{
    FirstAccount a;
    static const QRegularExpression user(QStringLiteral("^\\s*用户名:\\s*(\\S+)\\s*$"),
                                         QRegularExpression::MultilineOption);
    static const QRegularExpression pwd(QStringLiteral("^\\s*密码:\\s*(\\S+)\\s*$"),
                                        QRegularExpression::MultilineOption);
    const auto u = user.match(initOutput);
    const auto p = pwd.match(initOutput);
    if (u.hasMatch() && p.hasMatch()) {
        a.userName = u.captured(1);
        a.password = p.captured(1);
    }
    return a;
}

FirstStartRunner::FirstStartRunner() = default;

FirstStartRunner::~FirstStartRunner()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
}

bool FirstStartRunner::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void FirstStartRunner::start(const FirstStartPlan &plan, const FirstStartRequest &request,
                             const QString &programDir,
                             std::function<void(const FirstStartResult &)> done)
{
    if (isRunning())
        return;
    const auto fail = [&](const QString &message) {
        FirstStartResult r;
        r.installDir = plan.installDir;
        r.message = message;
        done(r);
    };
    if (QFileInfo::exists(QDir(plan.installDir).filePath(QStringLiteral("db/hengsu.conf")))) {
        // Never over an existing installation: it holds a clinic's records.
        fail(QStringLiteral("%1 已有安装，请直接启动该处的程序")
                 .arg(QDir::toNativeSeparators(plan.installDir)));
        return;
    }
    QString error;
    if (plan.copyPrograms && !CopyProgramFolder(programDir, plan.installDir, &error)) {
        qCWarning(lcApp) << "first start: programs not copied to" << plan.installDir << error;
        fail(error);
        return;
    }
    m_plan = plan;
    m_kind = request.kind;
    m_demo = request.demo;

    QStringList args{QStringLiteral("init"), QStringLiteral("--dir"), plan.installDir};
    if (request.kind == FirstStartRequest::Kind::Embedded) {
        if (request.demo)
            args.append(QStringLiteral("--demo"));
    } else {
        m_secrets = std::make_unique<QTemporaryDir>();
        QString pwFile, keyFile;
        if (!m_secrets->isValid()
            || !QFile::setPermissions(m_secrets->path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
            || !writeSecret(m_secrets->path(), QStringLiteral("pw"), request.password, &pwFile)
            || !writeSecret(m_secrets->path(), QStringLiteral("key"), request.keyText.trimmed(),
                            &keyFile)) {
            m_secrets.reset();
            fail(QStringLiteral("无法写入临时文件，请检查磁盘空间"));
            return;
        }
        args << QStringLiteral("--join") << QStringLiteral("--backend") << QStringLiteral("postgres")
             << QStringLiteral("--host") << request.host.trimmed() << QStringLiteral("--port")
             << QString::number(request.port) << QStringLiteral("--database")
             << request.database.trimmed() << QStringLiteral("--user") << request.login.trimmed()
             << QStringLiteral("--password-file") << pwFile << QStringLiteral("--key-file")
             << keyFile;
    }
    m_done = std::move(done);
    const QString program = m_adminProgram.isEmpty()
        ? QDir(plan.installDir).filePath(QStringLiteral("hengsu-admin"))
        : m_adminProgram;
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(m_process.get(), &QProcess::finished, m_process.get(),
                     [this](int code, QProcess::ExitStatus status) { finish(code, status); });
    QObject::connect(m_process.get(), &QProcess::errorOccurred, m_process.get(),
                     [this](QProcess::ProcessError e) {
                         if (e == QProcess::FailedToStart)
                             finish(-1, QProcess::CrashExit);
                     });
    m_process->start(program, args);
}

void FirstStartRunner::finish(int exitCode, QProcess::ExitStatus status)
{
    if (!m_done)
        return;
    const QString output = QString::fromUtf8(m_process->readAll());
    m_secrets.reset();
    FirstStartResult r;
    r.installDir = m_plan.installDir;
    if (status != QProcess::NormalExit || exitCode != 0) {
        // init names its reason on its last line ("init: …"); the log keeps it
        // for the provider (init never prints a password it was given).
        QString reason = output.trimmed().section(u'\n', -1).trimmed();
        if (reason.startsWith(QStringLiteral("init: ")))
            reason = reason.mid(6);
        qCWarning(lcApp) << "first start: hengsu-admin init failed" << exitCode << reason;
        r.message = m_kind == FirstStartRequest::Kind::CentralDesk
            ? QStringLiteral("无法连接中心服务器或账号、密钥不正确，请核对后重试（%1）").arg(reason)
            : QStringLiteral("创建失败，请与服务商联系（%1）").arg(reason);
    } else {
        r.ok = true;
        r.account = ReadFirstAccount(output);
        if (m_kind == FirstStartRequest::Kind::Embedded && !m_demo)
            r.message = QStringLiteral("已创建。请在登录窗口点击“中医馆注册”注册本诊所");
    }
    auto done = std::move(m_done);
    m_done = nullptr;
    done(r);
}

} // namespace hs
