/*
 * Defines the shared format result, which is 0 until a format sets it.
 */
#include "sdcard/FormatState.h"

std::atomic<int> FormatState {0};
