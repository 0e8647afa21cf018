#pragma once
// What the fake password-filter library (FakePasswordFilter.cpp) remembers of its last call, shared by the
// library and the test that reads it, so that both name one type.

#include <cstdint>

struct FakeFilterRecord {
    int calls = 0;
    bool namesNull = false;
    unsigned char setOperation = 0xFF;
    std::uint16_t length = 0;
    std::uint16_t maximumLength = 0;
    char16_t password[256] = {};  // the password's buffer, as many bytes as its maximum length says
};

// The library's export that gives the record.
extern "C" FakeFilterRecord* FakeFilterLastCall();
using FakeFilterLastCallFn = decltype(&FakeFilterLastCall);
