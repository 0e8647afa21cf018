#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the tests and benches of the map and the geocoder: it records
// every request target and answers each from a handler, or not at all, so nothing leaves the machine.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

class LocalHttpServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray contentType = "application/json; charset=UTF-8";
        QByteArray body;
        bool silent = false;  // keep the connection open and never answer
    };
    using Handler = std::function<Answer(const QByteArray& target)>;

    explicit LocalHttpServer(Handler handler = nullptr, QObject* parent = nullptr)
        : QObject(parent), m_handler(std::move(handler))
    {
        connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::OnConnection);
    }

    bool Listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    void Close() { m_server.close(); }
    quint16 Port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>"
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(Port()); }

    void SetHandler(Handler handler) { m_handler = std::move(handler); }
    // Request targets ("/path?query") in the order they arrived.
    QList<QByteArray> m_targets;

private:
    void OnConnection()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnRead(socket); });
        }
    }

    void OnRead(QTcpSocket* socket)
    {
        QByteArray& pending = m_pending[socket];
        pending += socket->readAll();
        const int end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> requestLine = pending.left(pending.indexOf("\r\n")).split(' ');
        pending.remove(0, end + 4);
        const QByteArray target = requestLine.value(1);
        m_targets << target;
        const Answer answer = m_handler ? m_handler(target) : Answer{404, "text/plain", "not found", false};
        if (answer.silent)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\nContent-Type: " +
                          answer.contentType + "\r\nContent-Length: " + QByteArray::number(answer.body.size()) +
                          "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
        socket->write(head + answer.body);
        socket->disconnectFromHost();
        m_pending.remove(socket);
    }

    QTcpServer m_server;
    Handler m_handler;
    QHash<QTcpSocket*, QByteArray> m_pending;
};
