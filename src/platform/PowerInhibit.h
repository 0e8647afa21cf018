#pragma once
// Keeps the machine from sleeping or going idle while a long job runs: a "block" inhibitor lock of logind
// (org.freedesktop.login1 on the system bus), held until Release. Where logind is missing nothing is held.

#include <QString>

#include <memory>

namespace platform {

class PowerInhibitor {
public:
    PowerInhibitor();
    ~PowerInhibitor();
    PowerInhibitor(const PowerInhibitor&) = delete;
    PowerInhibitor& operator=(const PowerInhibitor&) = delete;

    // Takes the sleep and idle lock for `who` and `why`. Asks logind only once until Release: later calls
    // just tell whether the lock is held.
    bool Acquire(const QString& who, const QString& why);
    bool IsHeld() const;
    // Gives the lock back.
    void Release();

private:
    struct Lock;
    std::unique_ptr<Lock> m_lock;
    bool m_asked = false;
};

}  // namespace platform
