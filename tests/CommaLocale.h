#pragma once
// A comma-decimal locale (German) for the tests that prove numbers are written the C way whatever the
// user's locale is: in force in the C library and as Qt's default for the life of one guard, and both put
// back when the guard goes, whether the test passed, failed or skipped.

#include <QByteArray>
#include <QLocale>
#include <QTest>

#include <clocale>

class CommaDecimalLocale {
public:
    static constexpr const char* kName = "de_DE.UTF-8";

    // Sets the C library's locale (every category) and Qt's default locale; where the system does not have
    // the locale, or it does not write a decimal comma, nothing changes and IsSet() is false.
    CommaDecimalLocale() : m_qtBefore(QLocale())
    {
        const char* before = std::setlocale(LC_ALL, nullptr);
        m_cBefore = before ? QByteArray(before) : QByteArray("C");
        if (!std::setlocale(LC_ALL, kName))
            return;
        if (std::localeconv()->decimal_point[0] != ',') {
            std::setlocale(LC_ALL, m_cBefore.constData());
            return;
        }
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        m_set = true;
    }
    ~CommaDecimalLocale()
    {
        if (!m_set)
            return;
        std::setlocale(LC_ALL, m_cBefore.constData());
        QLocale::setDefault(m_qtBefore);
    }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    bool IsSet() const { return m_set; }

private:
    QByteArray m_cBefore;
    QLocale m_qtBefore;
    bool m_set = false;
};

// In a test function: the comma-decimal locale in force until the end of the enclosing block, held by a
// guard named `guard`; the test is skipped where the system does not have the locale.
// clang-format off
#define COMMA_DECIMAL_LOCALE(guard)                                                                            \
    const CommaDecimalLocale guard;                                                                            \
    if (!(guard).IsSet())                                                                                      \
        QSKIP("the comma-decimal locale de_DE.UTF-8 is not installed (scripts/install-deps.sh generates it)")
// clang-format on
