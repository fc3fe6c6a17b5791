#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

namespace hs {

// How long a transfer may take. A server that stops sending is given up after
// the idle time; one that keeps a trickle going, after the deadline for its
// size: the grace for setting up plus the size at the slowest rate a release
// still comes through with. Besides, every window of windowMs must bring at
// least minWindowBytesPerSecond on average (or the rest of the body), so a
// trickle is given up within a window, not only at the deadline.
struct TransferLimits
{
    int idleTimeoutMs = 30000;
    qint64 minBytesPerSecond = 8 * 1024;
    int graceMs = 120000;
    int windowMs = 60000;
    qint64 minWindowBytesPerSecond = 1024;

    int deadlineMs(qint64 bytes) const;
    qint64 windowBytes() const;
};

// One HTTP(S) GET into a device, never taking more than maxBytes: a longer
// body (announced or actually sent) aborts the transfer. A body shorter than
// its Content-Length is an error, not a success, and so is a transfer that
// outlasts the limits.
class HttpFetch : public QObject
{
    Q_OBJECT

public:
    HttpFetch(QNetworkAccessManager *network, QObject *parent = nullptr);
    ~HttpFetch() override;

    // The deadline is set for a body of maxBytes.
    void start(const QUrl &url, QIODevice *out, qint64 maxBytes,
        const TransferLimits &limits = TransferLimits {});
    void abort();

    // The server's status code when it answered with one (0 otherwise).
    int httpStatus() const { return m_status; }
    qint64 received() const { return m_received; }
    // The body was (or was announced as) longer than maxBytes.
    bool exceededLimit() const { return m_exceeded; }

signals:
    void transferStarted(qint64 total); // -1 when the server gives no length
    void transferProgress(qint64 received);
    void done(bool ok, const QString &error);

private:
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void failNow(const QString &error);
    void onDeadline();
    void onWindowTick();
    QString networkErrorText(int code) const;

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    QIODevice *m_out = nullptr;
    qint64 m_max = 0;
    qint64 m_received = 0;
    qint64 m_declared = -1;
    int m_status = 0;
    bool m_started = false;
    bool m_exceeded = false;
    QTimer m_deadline;
    QTimer m_window; // a quarter of the window
    QList<qint64> m_windowSamples; // bytes received at each of the last ticks
    TransferLimits m_limits;
    QString m_error;
};

} // namespace hs
