#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

namespace hs {

// One HTTP(S) GET into a device, never taking more than maxBytes: a longer
// body (announced or actually sent) aborts the transfer. A body shorter than
// its Content-Length is an error, not a success.
class HttpFetch : public QObject
{
    Q_OBJECT

public:
    HttpFetch(QNetworkAccessManager *network, QObject *parent = nullptr);
    ~HttpFetch() override;

    void start(const QUrl &url, QIODevice *out, qint64 maxBytes);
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

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    QIODevice *m_out = nullptr;
    qint64 m_max = 0;
    qint64 m_received = 0;
    qint64 m_declared = -1;
    int m_status = 0;
    bool m_started = false;
    bool m_exceeded = false;
    QString m_error;
};

} // namespace hs
