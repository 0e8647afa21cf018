#pragma once
// A real X server with a window manager for the tests that need one: Xvfb on a free display and openbox on it.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

inline QString Program(const QString& name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/bin", "/bin"}) : found;
}

// Starts Xvfb on a free display and openbox on it; returns false with a reason when it cannot.
inline bool StartDisplay(QProcess& server, QProcess& manager, QString* reason, const QString& screen = "1024x768x24")
{
    const QString xvfb = Program("Xvfb");
    const QString openbox = Program("openbox");
    if (xvfb.isEmpty() || openbox.isEmpty()) {
        *reason = "Xvfb or openbox is not installed (scripts/install-deps.sh installs them)";
        return false;
    }
    // Xvfb picks a free display itself and writes its number.
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
    QByteArray written;
    QElapsedTimer waited;
    waited.start();
    while (!written.contains('\n') && waited.elapsed() < 10000 && server.state() != QProcess::NotRunning)
        if (server.waitForReadyRead(100))
            written += server.readAllStandardOutput();
    bool ok = false;
    const int display = written.trimmed().toInt(&ok);
    if (!ok) {
        *reason = "Xvfb did not start";
        return false;
    }
    qputenv("DISPLAY", QString(":%1").arg(display).toLatin1());
    // openbox runs its start-up command once it manages the screen: then windows get its frames from the
    // start, as on a desktop where the window manager runs long before the tool.
    static QTemporaryDir dir;
    const QString ready = dir.filePath("openbox-ready");
    manager.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    manager.start(openbox, {"--startup", Program("touch") + " " + ready});
    waited.restart();
    while (!QFile::exists(ready) && waited.elapsed() < 10000 && manager.state() != QProcess::NotRunning)
        QThread::msleep(20);
    if (!QFile::exists(ready)) {
        *reason = "openbox did not start";
        return false;
    }
    return true;
}

// The main of a test that needs the X server: starts it, runs the test class `T` on it and ends it again.
// Where no X server with a window manager can be started, `*skipReason` says why (the tests then skip).
template <class T> int RunOnDisplay(int argc, char** argv, QString* skipReason)
{
    QProcess server;
    QProcess manager;
    if (StartDisplay(server, manager, skipReason))
        qputenv("QT_QPA_PLATFORM", "xcb");
    int rc = 0;
    {
        QApplication app(argc, argv);
        T test;
        rc = QTest::qExec(&test, argc, argv);
    }
    manager.kill();
    manager.waitForFinished(5000);
    server.terminate();
    if (!server.waitForFinished(5000))
        server.kill();
    return rc;
}
