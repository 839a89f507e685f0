#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A small HTTP/1.0 server on loopback, in the test's own thread (the program's wait lets it run). Each
// path answers as told; an unknown path is a 404.
class LoopbackHttpServer
{
public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        QByteArray location;   // for a redirection
        bool silent = false;   // accepts the request and never answers
        bool omitLength = false;   // no Content-Length: the body ends when the connection closes
        bool endlessChunks = false;   // HTTP/1.1 chunked body that never ends, sent as fast as it is taken
    };

    LoopbackHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QByteArray hostAndPort() const { return "127.0.0.1:" + QByteArray::number(port()); }
    void answer(const QByteArray &path, const Response &response) { m_responses.insert(path, response); }
    // The paths requested, in order.
    const QList<QByteArray> &requests() const { return m_requests; }
    // Body bytes sent as endless chunks so far.
    qint64 chunkedBytesSent() const { return m_chunkedBytes; }

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        if (!pending.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> requestLine = pending.left(pending.indexOf("\r\n")).split(' ');
        const QByteArray path = requestLine.value(1);
        m_pending.remove(socket);
        m_requests.append(path);
        const Response response = m_responses.value(path, Response{404, "not here", {}, false, false});
        if (response.silent)
            return;
        if (response.endlessChunks) {
            sendChunks(socket);
            return;
        }
        QByteArray reply = "HTTP/1.0 " + QByteArray::number(response.status) + " Status\r\n";
        if (!response.location.isEmpty())
            reply += "Location: " + response.location + "\r\n";
        if (!response.omitLength)
            reply += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        reply += "Content-Type: text/plain\r\nConnection: close\r\n\r\n" + response.body;
        socket->write(reply);
        socket->disconnectFromHost();
    }

    // Keeps a chunk in flight whenever the client has taken the last one, until it hangs up.
    void sendChunks(QTcpSocket *socket)
    {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n");
        const QByteArray body(16 * 1024, 'x');
        const QByteArray chunk = QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n";
        QPointer<QTcpSocket> guarded(socket);
        const auto more = [this, guarded, chunk] {
            if (!guarded || guarded->state() != QAbstractSocket::ConnectedState || guarded->bytesToWrite() > 0)
                return;
            guarded->write(chunk);
            m_chunkedBytes += chunk.size();
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    QTcpServer m_server;
    QMap<QByteArray, Response> m_responses;
    QMap<QTcpSocket *, QByteArray> m_pending;
    QList<QByteArray> m_requests;
    qint64 m_chunkedBytes = 0;
};
