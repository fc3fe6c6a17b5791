#include "app/core/version_check.h"

#include "data/db/program_version.h"
#include "app/core/launcher.h"
#include "app/core/question_box.h"
#include "data/db/account_store.h"
#include "data/db/dmserver.h"
#include "data/db/message_sink.h"
#include "data/log/log_categories.h"
#include "data/db/set_ini.h"
#include "data/text/clock.h"

#include <QDir>
#include <QSqlQuery>
#include <QVariant>

namespace hs {

QString RunningVersion()
{
    return programVersion();
}

VersionPrompt DecideVersion(const QString &today, const QString &date, const QString &localVersion,
                            const QString &upted, const std::optional<QString> &serverVersion,
                            const QString &runningVersion)
{
    // A file without a version (missing, damaged or emptied) stands for the
    // program that is running: it knows its own version.
    const QString installed = localVersion.isEmpty() ? runningVersion : localVersion;
    const auto same = [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    };
    if (date != today && serverVersion && !same(*serverVersion, installed)
        && !same(*serverVersion, runningVersion))
        return VersionPrompt::Newer;
    // An accepted update is unfinished only while the accepted version is not
    // the one running; never offer the running version again.
    if (upted == QLatin1String("0") && !same(installed, runningVersion))
        return VersionPrompt::Unfinished;
    return VersionPrompt::None;
}

VersionCheck::VersionCheck(TDMServer &db, const Clock &clock, QuestionBox &question,
                           Launcher &launcher, MessageSink &sink, QString programDir)
    : m_db(db), m_clock(clock), m_question(question), m_launcher(launcher), m_sink(sink),
      m_programDir(std::move(programDir))
{
}

QString VersionCheck::updaterPath() const
{
    return QDir(m_programDir).filePath(QStringLiteral("renova"));
}

bool VersionCheck::GetVersion()
{
    const SetIni ini(QDir(m_programDir).filePath(QStringLiteral("db")));
    const QString today = m_clock.today().toString(QStringLiteral("yyyyMMdd"));
    const QString date = ini.versionDate(today);
    const QString localVersion = ini.version();
    const QString upted = ini.upted();

    std::optional<QString> serverVersion;
    bool failed = false;
    if (date != today && ServesClinics(m_db, &failed)) {
        SqlStatement stmt(QStringLiteral("SELECT version FROM tcm.version WHERE flag = :flag"));
        stmt.bind(QStringLiteral(":flag"), 2);
        if (QSqlQuery *q = m_db.GetDB(stmt, true)) {
            serverVersion = q->next() ? q->value(0).toString() : QString();
            q->finish();
        }
    } else if (date != today && !failed) {
        // A new clinic's desk before it has a login of its own: it may only
        // sign up, and checks for versions once it has one.
        qCInfo(lcUpdate) << "the database login serves sign-ups only; no version check";
    }

    const QString caption = QStringLiteral("版本升级提示");
    switch (DecideVersion(today, date, localVersion, upted, serverVersion, RunningVersion())) {
    case VersionPrompt::None:
        return false;
    case VersionPrompt::Newer: {
        if (!m_question.ask(QStringLiteral("有最新版 v") + *serverVersion + QStringLiteral("，建议更新"),
                            caption))
            return false;
        // The updater installs only the version accepted here, so the keys
        // are written first; a failed start puts them back.
        const QString oldUpted = ini.read(QStringLiteral("Version"), QStringLiteral("upted"));
        const QString oldVersion = ini.read(QStringLiteral("Version"), QStringLiteral("version"));
        if (!ini.write(QStringLiteral("Version"), QStringLiteral("upted"), QStringLiteral("0"))
            || !ini.write(QStringLiteral("Version"), QStringLiteral("version"), *serverVersion)) {
            qCWarning(lcUpdate) << "cannot write the accepted version to" << ini.path();
            m_sink.showMessage(QStringLiteral("无法写入 db/set.ini，更新未启动"));
            return false;
        }
        if (startUpdater())
            return true;
        if (!ini.write(QStringLiteral("Version"), QStringLiteral("upted"), oldUpted)
            || !ini.write(QStringLiteral("Version"), QStringLiteral("version"), oldVersion))
            qCWarning(lcUpdate) << "cannot restore the version keys of" << ini.path();
        return false;
    }
    case VersionPrompt::Unfinished:
        if (!m_question.ask(QStringLiteral("有新版是否更新"), caption))
            return false;
        return startUpdater();
    }
    return false;
}

bool VersionCheck::startUpdater()
{
    if (m_launcher.startProcess(updaterPath()))
        return true;
    qCWarning(lcUpdate) << "the updater did not start:" << updaterPath();
    m_sink.showMessage(UpdaterStartFailedText());
    return false;
}

} // namespace hs
