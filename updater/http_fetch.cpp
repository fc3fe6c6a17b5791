#include "updater/http_fetch.h"

#include "updater/update_log.h"
#include "updater/update_messages.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace hs {

int TransferLimits::deadlineMs(qint64 bytes) const
{
    const qint64 rate = std::max<qint64>(minBytesPerSecond, 1);
    const qint64 ms = qint64(graceMs) + std::max<qint64>(bytes, 0) * 1000 / rate;
    return int(std::min<qint64>(ms, std::numeric_limits<int>::max()));
}

qint64 TransferLimits::windowBytes() const
{
    return std::max<qint64>(minWindowBytesPerSecond, 0) * std::max(windowMs, 0) / 1000;
}

QString HttpFetch::networkErrorText(int code) const
{
    switch (QNetworkReply::NetworkError(code)) {
    case QNetworkReply::OperationCanceledError: // the idle time ran out (we abort with a text)
    case QNetworkReply::TimeoutError:
        return renova::serverSilent((m_limits.idleTimeoutMs + 999) / 1000);
    case QNetworkReply::RemoteHostClosedError:
        return renova::serverClosed();
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return renova::serverRefused();
    case QNetworkReply::HostNotFoundError:
        return renova::serverNotFound();
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::InsecureRedirectError:
        return renova::secureConnectionFailed();
    default:
        return renova::networkError(code);
    }
}

HttpFetch::HttpFetch(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_network(network)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &HttpFetch::onDeadline);
    connect(&m_window, &QTimer::timeout, this, &HttpFetch::onWindowTick);
}

HttpFetch::~HttpFetch()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void HttpFetch::start(
    const QUrl &url, QIODevice *out, qint64 maxBytes, const TransferLimits &limits)
{
    m_out = out;
    m_max = maxBytes;
    m_received = 0;
    m_declared = -1;
    m_status = 0;
    m_started = false;
    m_exceeded = false;
    m_error.clear();
    QNetworkRequest request(url);
    request.setTransferTimeout(limits.idleTimeoutMs);
    // Redirects may not lead from https to http.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Compressed transfer would make the byte counts differ from the file's.
    request.setRawHeader("Accept-Encoding", "identity");
    m_reply = m_network->get(request);
    // Bounded buffering: a server that floods is stopped at the limit, not in memory.
    m_reply->setReadBufferSize(1 << 20);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HttpFetch::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpFetch::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpFetch::onFinished);
    m_deadline.start(limits.deadlineMs(maxBytes));
    m_limits = limits;
    m_windowSamples = { 0 };
    if (limits.windowMs > 0 && limits.windowBytes() > 0)
        m_window.start(std::max(limits.windowMs / 4, 1));
}

void HttpFetch::onWindowTick()
{
    if (!m_error.isEmpty() || !m_reply)
        return;
    m_windowSamples.append(m_received);
    // Four ticks make a window: compare with the count one window ago.
    if (m_windowSamples.size() <= 4)
        return;
    const qint64 windowStart = m_windowSamples.takeFirst();
    const qint64 got = m_received - windowStart;
    // Near the end less is left than a window asks for: then all of it.
    const qint64 left = (m_declared >= 0 ? std::min(m_declared, m_max) : m_max) - windowStart;
    if (got < std::min(m_limits.windowBytes(), left)) {
        failNow(renova::transferTooSlow(got, (m_limits.windowMs + 999) / 1000));
    }
}

void HttpFetch::onDeadline()
{
    m_window.stop();
    failNow(renova::downloadTimedOut((m_deadline.interval() + 999) / 1000));
}

void HttpFetch::abort()
{
    failNow(QStringLiteral("cancelled"));
}

void HttpFetch::failNow(const QString &error)
{
    m_window.stop();
    if (m_error.isEmpty())
        m_error = error;
    // Aborted from the event loop, not from inside the reply's own signal,
    // which would report the reply's error twice.
    if (m_reply && m_reply->isRunning())
        QTimer::singleShot(0, m_reply, &QNetworkReply::abort);
}

void HttpFetch::onMetaData()
{
    m_status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    m_declared = length.isValid() ? length.toLongLong() : -1;
    if (m_status != 0 && m_status != 200) {
        // Redirects come back here with the next answer's status.
        if (m_status >= 300 && m_status < 400)
            return;
        failNow(QStringLiteral("HTTP %1").arg(m_status));
        return;
    }
    if (m_declared > m_max) {
        m_exceeded = true;
        failNow(renova::tooLarge(m_max));
        return;
    }
    if (!m_started && m_status == 200) {
        m_started = true;
        emit transferStarted(m_declared);
    }
}

void HttpFetch::onReadyRead()
{
    const QByteArray chunk = m_reply->readAll();
    if (!m_error.isEmpty())
        return;
    if (m_received + chunk.size() > m_max) {
        m_exceeded = true;
        failNow(renova::tooLarge(m_max));
        return;
    }
    if (m_out->write(chunk) != chunk.size()) {
        qCWarning(lcRenova) << "cannot write the download:" << m_out->errorString();
        failNow(renova::cannotSave());
        return;
    }
    m_received += chunk.size();
    emit transferProgress(m_received);
}

void HttpFetch::onFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_deadline.stop();
    m_window.stop();
    if (m_error.isEmpty() && reply->error() == QNetworkReply::NoError && reply->bytesAvailable())
        onReadyRead();
    m_status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString error = m_error;
    if (error.isEmpty() && reply->error() != QNetworkReply::NoError) {
        // Qt's own (English) text goes to the log; the user reads the system's.
        qCWarning(lcRenova) << "transfer of" << reply->url().toDisplayString()
                            << "failed:" << reply->errorString();
        error = m_status >= 400 ? QStringLiteral("HTTP %1").arg(m_status)
                                : networkErrorText(reply->error());
    }
    if (error.isEmpty() && m_status != 200)
        error = QStringLiteral("HTTP %1").arg(m_status);
    if (error.isEmpty() && m_declared >= 0 && m_received != m_declared)
        error = renova::transferCut(m_received, m_declared);
    reply->disconnect(this);
    reply->deleteLater();
    m_reply = nullptr;
    emit done(error.isEmpty(), error);
}

} // namespace hs
