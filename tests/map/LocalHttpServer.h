#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the tests and benches of the map and the geocoder: it records
// every request target and answers each from a handler, or not at all, so nothing leaves the machine.
// An endless answer is written from a thread of its own, as fast as the client takes it, the way a remote
// server would send it while the client's event loop is busy.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

class LocalHttpServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray contentType = "application/json; charset=UTF-8";
        QByteArray body;
        bool silent = false;   // keep the connection open and never answer
        bool endless = false;  // send `body` again and again, without a length, until the client closes
        QByteArray headers{};  // more header lines of an endless answer, each ending in CRLF
    };
    using Handler = std::function<Answer(const QByteArray& target)>;

    explicit LocalHttpServer(Handler handler = nullptr, QObject* parent = nullptr)
        : QObject(parent), m_handler(std::move(handler))
    {
        connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::OnConnection);
    }
    ~LocalHttpServer() override
    {
        for (int fd : m_streams)
            ::shutdown(fd, SHUT_RDWR);
        for (std::thread& writer : m_writers)
            writer.join();
        for (int fd : m_streams)
            ::close(fd);
    }

    bool Listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    void Close() { m_server.close(); }
    quint16 Port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>"
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(Port()); }

    void SetHandler(Handler handler) { m_handler = std::move(handler); }
    // Request targets ("/path?query") in the order they arrived.
    QList<QByteArray> m_targets;
    // Endless answers whose client closed the connection, and the bytes written into them. A writer gives
    // up, the connection left open, after kEndlessCap bytes.
    std::atomic<int> m_endlessClosed{0};
    std::atomic<qint64> m_endlessBytes{0};
    static constexpr qint64 kEndlessCap = qint64(256) << 20;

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
        m_pending.remove(socket);
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\nContent-Type: " + answer.contentType + "\r\n";
        if (answer.endless) {
            Stream(socket, head + answer.headers + "Cache-Control: no-store\r\nConnection: close\r\n\r\n", answer.body);
            return;
        }
        head += "Content-Length: " + QByteArray::number(answer.body.size())
                + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
        socket->write(head + answer.body);
        socket->disconnectFromHost();
    }

    // Hands the connection to a writer thread that sends `head`, then `piece` over and over until a send
    // fails (the client closed) or the cap is reached.
    void Stream(QTcpSocket* socket, const QByteArray& head, const QByteArray& piece)
    {
        const int fd = ::dup(int(socket->socketDescriptor()));
        socket->disconnect(this);
        socket->abort();  // the copy keeps the connection
        if (fd < 0)
            return;
        m_streams.push_back(fd);
        m_writers.emplace_back([this, fd, head, piece] {
            QByteArray chunk = piece.isEmpty() ? QByteArray(65536, ' ') : piece.repeated(65536 / piece.size() + 1);
            if (head.contains("Transfer-Encoding: chunked"))
                chunk = QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
            const int flags = ::fcntl(fd, F_GETFL);
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            if (!SendAll(fd, head))
                return;
            while (m_endlessBytes < kEndlessCap) {
                if (!SendAll(fd, chunk)) {
                    ++m_endlessClosed;
                    return;
                }
                m_endlessBytes += chunk.size();
            }
        });
    }

    static bool SendAll(int fd, const QByteArray& data)
    {
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    QTcpServer m_server;
    Handler m_handler;
    QHash<QTcpSocket*, QByteArray> m_pending;
    std::vector<int> m_streams;
    std::vector<std::thread> m_writers;
};
