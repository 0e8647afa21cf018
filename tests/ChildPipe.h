#pragma once
// Waiting for a forked child of a test through a pipe, for a bounded time: a child that hangs (a lock that is never
// let go, say) fails the test rather than hanging it.

#include <cerrno>
#include <poll.h>

// How long a test waits for a forked child to reach the point it tells of: far longer than a child that has not
// hung ever takes.
constexpr int kChildWaitMs = 60000;

// True when the pipe end `fd` has something to read, or its other end was closed, within `milliseconds`; false when
// the time ran out first.
inline bool ReadableWithin(int fd, int milliseconds = kChildWaitMs)
{
    pollfd polled{fd, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&polled, 1, milliseconds)) < 0 && errno == EINTR) {
    }
    return ready == 1;
}
