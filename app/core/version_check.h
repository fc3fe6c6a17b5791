#pragma once

#include <QString>

#include <optional>

namespace hs {

class Clock;
class Launcher;
class MessageSink;
class QuestionBox;
class TDMServer;

enum class VersionPrompt {
    None,       // nothing to ask
    Newer,      // the server announces another version
    Unfinished, // an accepted update has not completed yet
};

// The version of the program that is running.
QString RunningVersion();

// Shown when the updater program cannot be started; the login goes on.
inline QString UpdaterStartFailedText()
{
    return QStringLiteral("更新程序启动失败，请稍后重试或与服务商联系");
}

// The once-a-day decision. serverVersion is set only when the server was asked
// and answered (an empty answer counts as an empty version text). An empty
// local version stands for the running one, and the running version is never
// offered as an update.
VersionPrompt DecideVersion(const QString &today, const QString &date, const QString &localVersion,
                            const QString &upted, const std::optional<QString> &serverVersion,
                            const QString &runningVersion);

// Runs the daily check against db/set.ini and the server. Returns true when
// the user accepted an update: the updater has been started and the program
// must end.
class VersionCheck
{
public:
    VersionCheck(TDMServer &db, const Clock &clock, QuestionBox &question, Launcher &launcher,
                 MessageSink &sink, QString programDir);

    // True only when the updater was started: the program must end. A failed
    // start is reported and the login goes on.
    [[nodiscard]] bool GetVersion();

    // The updater program beside the main program.
    QString updaterPath() const;

private:
    bool startUpdater();

    TDMServer &m_db;
    const Clock &m_clock;
    QuestionBox &m_question;
    Launcher &m_launcher;
    MessageSink &m_sink;
    QString m_programDir;
};

} // namespace hs
