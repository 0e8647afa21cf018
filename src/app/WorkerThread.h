#pragma once
// A worker thread owned by a window: one piece of work at a time, waited for and deleted by Wait, and at
// the latest when the owner goes.

#include <QThread>

#include <functional>
#include <memory>

class CWorkerThread {
public:
    CWorkerThread() = default;
    ~CWorkerThread() { Wait(); }
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Runs `work` on a new thread (after the previous one, if any, has ended).
    void Start(std::function<void()> work)
    {
        Wait();
        m_thread.reset(QThread::create(std::move(work)));
        m_thread->start();
    }

    // Blocks until the work has ended; then the worker is gone.
    void Wait()
    {
        if (!m_thread)
            return;
        m_thread->wait();
        m_thread.reset();
    }

    // Started and not yet waited for.
    bool IsActive() const { return m_thread != nullptr; }

private:
    std::unique_ptr<QThread> m_thread;
};
