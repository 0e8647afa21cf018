#pragma once
// A stand-in for the outside log viewer: listens on the viewer's socket and collects the records sent to it.
// Records queue in the socket until Take() reads them, so the code under test can run on the test's thread.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct CaughtRecord {
    quint32 tag = 0;
    quint32 size = 0;
    QByteArray data;  // the record itself

    qint32 Level() const;
    QString AppName() const;
    QString Location() const;
    QString Message() const;
    QString Extra() const;
};

// The text of a zero-ended UTF-16LE field of `chars` characters.
QString RecordField(const QByteArray& data, int offset, int chars);

class LogCatcher {
public:
    LogCatcher();  // listens on the socket the viewer's class names in the current temporary folder
    ~LogCatcher();
    LogCatcher(const LogCatcher&) = delete;
    LogCatcher& operator=(const LogCatcher&) = delete;

    bool IsListening() const { return m_fd >= 0; }
    QString SocketPath() const { return m_path; }
    // Every record sent since the last call, in the order they were sent.
    QList<CaughtRecord> Take();
    // The messages of Take().
    QStringList TakeMessages();

private:
    int m_fd = -1;
    QString m_path;
};
