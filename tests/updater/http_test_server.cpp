#include "tests/updater/http_test_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace hs::test {

HttpTestServer::HttpTestServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpTestServer::onConnection);
}

bool HttpTestServer::listen()
{
    if (!m_server.listen(QHostAddress::LocalHost, m_port))
        return false;
    m_port = m_server.serverPort();
    return true;
}

void HttpTestServer::shutDown()
{
    m_server.close();
}

QString HttpTestServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

void HttpTestServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
            request->append(socket->readAll());
            const qsizetype end = request->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> first = request->left(request->indexOf("\r\n")).split(' ');
            const QString path = first.size() >= 2 ? QString::fromUtf8(first.at(1)) : QString();
            request->clear();
            socket->disconnect(this);
            m_requests << path;
            answer(socket, path);
        });
    }
}

void HttpTestServer::answer(QTcpSocket *socket, const QString &path)
{
    const Route route = m_routes.value(path, Route { 404, "not found" });
    if (route.silent)
        return; // the socket stays open until the client gives up
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status)
        + (route.status == 200 ? " OK" : " Error") + "\r\nConnection: close\r\n";
    const qint64 length = route.contentLength == -2 ? route.body.size() : route.contentLength;
    if (length >= 0)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Content-Type: application/octet-stream\r\n\r\n";
    socket->write(head);
    const QByteArray body = route.sendOnly >= 0 ? route.body.left(route.sendOnly) : route.body;
    if (route.chunk <= 0) {
        socket->write(body);
        socket->disconnectFromHost();
        return;
    }
    auto sent = std::make_shared<qsizetype>(0);
    auto *timer = new QTimer(socket);
    timer->setInterval(route.intervalMs);
    QPointer<QTcpSocket> guard(socket);
    connect(timer, &QTimer::timeout, socket, [guard, timer, body, sent, chunk = route.chunk] {
        if (!guard)
            return;
        guard->write(body.mid(*sent, chunk));
        *sent += chunk;
        if (*sent >= body.size()) {
            timer->stop();
            guard->disconnectFromHost();
        }
    });
    timer->start();
}

} // namespace hs::test
