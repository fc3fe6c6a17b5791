#include "app/core/version_check.h"

#include "app/core/launcher.h"
#include "app/core/question_box.h"
#include "data/db/dmserver.h"
#include "data/db/set_ini.h"
#include "data/text/clock.h"

#include <QDir>
#include <QSqlQuery>
#include <QVariant>

namespace hs {

VersionPrompt DecideVersion(const QString &today, const QString &date, const QString &localVersion,
                            const QString &upted, const std::optional<QString> &serverVersion)
{
    if (date != today && serverVersion
        && serverVersion->compare(localVersion, Qt::CaseInsensitive) != 0)
        return VersionPrompt::Newer;
    if (upted == QLatin1String("0"))
        return VersionPrompt::Unfinished;
    return VersionPrompt::None;
}

VersionCheck::VersionCheck(TDMServer &db, const Clock &clock, QuestionBox &question,
                           Launcher &launcher, QString programDir)
    : m_db(db), m_clock(clock), m_question(question), m_launcher(launcher),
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
    if (date != today) {
        SqlStatement stmt(QStringLiteral("SELECT version FROM tcm.version WHERE flag = :flag"));
        stmt.bind(QStringLiteral(":flag"), 2);
        if (QSqlQuery *q = m_db.GetDB(stmt, true)) {
            serverVersion = q->next() ? q->value(0).toString() : QString();
            q->finish();
        }
    }

    const QString caption = QStringLiteral("版本升级提示");
    switch (DecideVersion(today, date, localVersion, upted, serverVersion)) {
    case VersionPrompt::None:
        return false;
    case VersionPrompt::Newer:
        if (!m_question.ask(QStringLiteral("有最新版 v") + *serverVersion + QStringLiteral("，建议更新"),
                            caption))
            return false;
        ini.write(QStringLiteral("Version"), QStringLiteral("upted"), QStringLiteral("0"));
        ini.write(QStringLiteral("Version"), QStringLiteral("version"), *serverVersion);
        m_launcher.startProcess(updaterPath());
        return true;
    case VersionPrompt::Unfinished:
        if (!m_question.ask(QStringLiteral("有新版是否更新"), caption))
            return false;
        m_launcher.startProcess(updaterPath());
        return true;
    }
    return false;
}

} // namespace hs
