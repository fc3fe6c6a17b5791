#pragma once

#include "data/db/install_settings.h"

#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

namespace hs::test {

// A PostgreSQL server of the test's own, on a free loopback port below /tmp,
// for tests that stop and restart a server (never the shared one the other
// tests use). Made with initdb and pg_ctl of the newest PostgreSQL installed;
// run as the user "postgres" when the test runs as root. Stopped and removed
// when the object goes.
//   PrivatePgServer server;
//   ASSERT_TRUE(server.isValid()) << server.error().toStdString();
//   server.stop(); server.start();
class PrivatePgServer
{
public:
    PrivatePgServer();
    ~PrivatePgServer();
    PrivatePgServer(const PrivatePgServer &) = delete;
    PrivatePgServer &operator=(const PrivatePgServer &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    int port() const { return m_port; }

    bool start(); // waits until the server accepts connections
    // The server dies at once (SIGKILL to the postmaster and every process
    // of it), as when its machine loses power: nothing is shut down cleanly.
    bool kill();
    // The server and every process of it stop (SIGSTOP) and go on (SIGCONT),
    // as a server that hangs: connections stay open, nothing answers.
    bool freeze();
    bool thaw();
    QString dataDir() const;
    static int freeLoopbackPort();
    // "fast" ends every session at once and rolls their work back.
    bool stop(const QString &mode = QStringLiteral("fast"));

    // Settings of an installation in programDir whose server catalogues are
    // schemas of `database` on this server, signed in as its superuser.
    InstallSettings settings(const QString &programDir, const QString &database) const;
    // One statement as the superuser on `database`.
    bool exec(const QString &database, const QString &sql, QString *error = nullptr) const;

private:
    bool signalAll(int signal, pid_t *postmaster = nullptr);
    bool run(const QStringList &command, QString *error) const;

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_password;
    int m_port = 0;
    QString m_error;
};

} // namespace hs::test
