#include "updater/http_fetch.h"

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

HttpFetch::HttpFetch(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_network(network)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &HttpFetch::onDeadline);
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
}

void HttpFetch::onDeadline()
{
    failNow(renova::downloadTimedOut((m_deadline.interval() + 999) / 1000));
}

void HttpFetch::abort()
{
    failNow(QStringLiteral("cancelled"));
}

void HttpFetch::failNow(const QString &error)
{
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
        failNow(QStringLiteral("the server sends %1 bytes, at most %2 expected")
                    .arg(m_declared)
                    .arg(m_max));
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
        failNow(QStringLiteral("the server sends more than %1 bytes").arg(m_max));
        return;
    }
    if (m_out->write(chunk) != chunk.size()) {
        failNow(QStringLiteral("cannot write the download: %1").arg(m_out->errorString()));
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
    if (m_error.isEmpty() && reply->error() == QNetworkReply::NoError && reply->bytesAvailable())
        onReadyRead();
    m_status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString error = m_error;
    if (error.isEmpty() && reply->error() != QNetworkReply::NoError) {
        error = m_status >= 400 ? QStringLiteral("HTTP %1").arg(m_status) : reply->errorString();
    }
    if (error.isEmpty() && m_status != 200)
        error = QStringLiteral("HTTP %1").arg(m_status);
    if (error.isEmpty() && m_declared >= 0 && m_received != m_declared)
        error = QStringLiteral("the transfer ended after %1 of %2 bytes")
                    .arg(m_received)
                    .arg(m_declared);
    reply->disconnect(this);
    reply->deleteLater();
    m_reply = nullptr;
    emit done(error.isEmpty(), error);
}

} // namespace hs
