#pragma once
// Result of the running card format, shared by the format worker and the engines: 0 success, 1 error,
// 2 cancelled.

#include <atomic>

extern std::atomic<int> FormatState;
