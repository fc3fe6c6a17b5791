#pragma once

#include <QString>

#include <optional>

namespace hs {

class Clock;
class Launcher;
class QuestionBox;
class TDMServer;

enum class VersionPrompt {
    None,       // nothing to ask
    Newer,      // the server announces another version
    Unfinished, // an accepted update has not completed yet
};

// The once-a-day decision. serverVersion is set only when the server was asked
// and answered (an empty answer counts as an empty version text).
VersionPrompt DecideVersion(const QString &today, const QString &date, const QString &localVersion,
                            const QString &upted, const std::optional<QString> &serverVersion);

// Runs the daily check against db/set.ini and the server. Returns true when
// the user accepted an update: the updater has been started and the program
// must end.
class VersionCheck
{
public:
    VersionCheck(TDMServer &db, const Clock &clock, QuestionBox &question, Launcher &launcher,
                 QString programDir);

    bool GetVersion();

    // The updater program beside the main program.
    QString updaterPath() const;

private:
    TDMServer &m_db;
    const Clock &m_clock;
    QuestionBox &m_question;
    Launcher &m_launcher;
    QString m_programDir;
};

} // namespace hs
