#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

namespace hs::test {

// A small HTTP/1.1 server on loopback that serves fixed bodies, one request
// per connection. A route can lie about its length, cut the body short, send
// no length at all, or trickle the body out slowly.
class HttpTestServer : public QObject
{
    Q_OBJECT

public:
    struct Route
    {
        int status = 200;
        QByteArray body;
        qint64 contentLength = -2; // -2: the body's size, -1: none (ends at close)
        qint64 sendOnly = -1; // close after this many body bytes
        int chunk = 0; // trickle: bytes per step
        int intervalMs = 20; // ... one step every intervalMs
        bool silent = false; // takes the request and never answers
    };

    explicit HttpTestServer(QObject *parent = nullptr);

    bool listen();
    void shutDown(); // stops listening: connections are refused
    QString base() const; // "http://127.0.0.1:<port>/"
    void route(const QString &path, const Route &route) { m_routes.insert(path, route); }
    void serve(const QString &path, const QByteArray &body) { route(path, Route { 200, body }); }
    QStringList requests() const { return m_requests; }

private:
    void onConnection();
    void answer(QTcpSocket *socket, const QString &path);

    QTcpServer m_server;
    quint16 m_port = 0;
    QHash<QString, Route> m_routes;
    QStringList m_requests;
};

} // namespace hs::test
