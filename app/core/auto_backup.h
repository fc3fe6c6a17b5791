#pragma once

#include "data/db/install_settings.h"

#include <QObject>
#include <QString>

#include <memory>

class QThread;

namespace hs {

class Clock;

// The program's own backups of an embedded installation: once a day, at the
// first close of the day, or at start when the last good one is older than a
// day. The backup runs on a thread of its own, so the windows stay usable;
// it reports its steps (a progress line) and its outcome, which is also in
// the log and in db/set.ini for the settings window and the main window's
// warning. Installations on the central server are backed up on the server.
class AutoBackup : public QObject
{
    Q_OBJECT
public:
    enum class Moment { Start, Close };

    AutoBackup(InstallSettings settings, const Clock &clock, QObject *parent = nullptr);
    ~AutoBackup() override; // waits for a running backup

    bool IsDue(Moment moment) const;
    // Starts a backup; false when one runs already or the installation has
    // nothing to back up here.
    bool Start();
    bool IsRunning() const;

    // The main window's warning (older than a week, or the last one failed),
    // or empty.
    QString WarningText() const;

signals:
    void progressChanged(const QString &line);
    void finished(bool ok, const QString &text);

private:
    bool embedded() const;

    InstallSettings m_settings;
    const Clock &m_clock;
    QThread *m_thread = nullptr;
};

} // namespace hs
