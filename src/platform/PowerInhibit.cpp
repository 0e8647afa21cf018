/*
 * Takes a logind inhibitor lock over the system bus and keeps the returned descriptor in a Lock
 * until Release or destruction drops it. m_asked lets Acquire ask at most once per Release, so
 * after a failed request it keeps returning false until Release.
 */
#include "platform/PowerInhibit.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

namespace platform {

// The lock is the file descriptor logind hands out; closing it gives the lock back.
struct PowerInhibitor::Lock {
    QDBusUnixFileDescriptor fd;
};

PowerInhibitor::PowerInhibitor() = default;
PowerInhibitor::~PowerInhibitor() { Release(); }

bool PowerInhibitor::Acquire(const QString& who, const QString& why)
{
    if (m_asked)
        return IsHeld();
    m_asked = true;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    // What is blocked, who asks, why, and the mode; the reply carries the lock's descriptor as its
    // first argument.
    call.setArguments({QStringLiteral("sleep:idle"), who, why, QStringLiteral("block")});
    // Waits at most five seconds for logind's reply.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QDBusUnixFileDescriptor fd = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
    if (!fd.isValid())
        return false;
    m_lock = std::make_unique<Lock>(Lock {fd});
    return true;
}

bool PowerInhibitor::IsHeld() const { return m_lock != nullptr; }

void PowerInhibitor::Release()
{
    m_lock.reset();
    // Clearing m_asked lets the next Acquire ask logind again.
    m_asked = false;
}

}  // namespace platform
