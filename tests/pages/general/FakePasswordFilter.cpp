// A stand-in for the optional password-filter library, built by the tests: it refuses a password without
// a digit and remembers how it was called, with the whole buffer the caller says it passed. Built once more without its
// export (FAKE_FILTER_NO_EXPORT), as a library that lacks the function.

#include "FakePasswordFilter.h"

#include <cstdint>

#define FAKE_FILTER_API extern "C" __attribute__((visibility("default")))

namespace {

// The counted UTF-16 text of the filter call: lengths in bytes.
struct FilterText {
    std::uint16_t length;
    std::uint16_t maximumLength;
    const char16_t* buffer;
};

}  // namespace

// What the last call passed, for the test to read.
static FakeFilterRecord g_record;

FAKE_FILTER_API FakeFilterRecord* FakeFilterLastCall() { return &g_record; }

#ifndef FAKE_FILTER_NO_EXPORT
FAKE_FILTER_API unsigned char PasswordFilter(const FilterText* accountName, const FilterText* fullName,
                                             const FilterText* password, unsigned char setOperation)
{
    g_record.calls++;
    g_record.namesNull = accountName == nullptr && fullName == nullptr;
    g_record.setOperation = setOperation;
    g_record.length = password->length;
    g_record.maximumLength = password->maximumLength;
    // A filter may use the whole buffer it is told of, not only the password's length.
    for (int i = 0; i < password->maximumLength / 2 && i < 255; ++i)
        g_record.password[i] = password->buffer[i];
    bool digit = false;
    for (int i = 0; i < password->length / 2; ++i)
        digit = digit || (password->buffer[i] >= u'0' && password->buffer[i] <= u'9');
    return digit ? 1 : 0;
}
#endif
