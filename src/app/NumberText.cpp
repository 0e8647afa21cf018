/*
 * Parses the number at the start of a text by hand, the way an edit's contents are read: blanks,
 * one optional sign, then ASCII digits only. LeadingInt saturates as it goes, so any digit count
 * is safe, then clamps to the int range. LeadingDecimal marks where the number ends and hands only
 * that span to std::from_chars, so the locale plays no part. Both give 0 where no digit follows
 * the optional sign.
 */
#include "app/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Blank means the space or codes 9 to 13 (tab, line feed, vertical tab, form feed, carriage
// return).
bool IsBlank(QChar c) { return c == QLatin1Char(' ') || (c.unicode() >= 9 && c.unicode() <= 13); }
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

int LeadingInt(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    qint64 value = 0;
    for (; i < n && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        // Capping at 2^31 keeps the value in range for both signs: "-99999999999" gives -2^31, the
        // int minimum, and "3000000000" is clamped below to 2^31 - 1.
        if (value > qint64(1) << 31)
            value = qint64(1) << 31;  // saturated; further digits change nothing
    }
    if (negative)
        value = -value;
    return int(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

double LeadingDecimal(const QString& text, DecimalForm form)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto digits = [&](qsizetype at) {
        while (at < n && IsDigit(text[at]))
            ++at;
        return at;
    };
    while (i < n && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    // The sign is kept apart and the span starts after it, so from_chars reads only the unsigned
    // part.
    const qsizetype start = i;
    i = digits(i);
    // A dot alone is no number, but either side of it is enough: ".5" and "5." both read.
    bool any = i > start;
    if (i < n && text[i] == QLatin1Char('.')) {
        const qsizetype fraction = i + 1;
        i = digits(fraction);
        any = any || i > fraction;
    }
    if (!any)
        return 0.0;
    // The exponent counts only with at least one digit: with "1e" or "1e+x" the span stays "1" and
    // the 'e' is ignored.
    if (form == DecimalForm::WithExponent && i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        if (const qsizetype end = digits(j); end > j)
            i = end;
    }
    // Only ASCII digits, a dot and an exponent remain: from_chars reads them the same way in every locale.
    // A number out of range leaves the value at 0.
    const QByteArray number = text.mid(start, i - start).toLatin1();
    double value = 0.0;
    std::from_chars(number.constData(), number.constData() + number.size(), value,
                    form == DecimalForm::WithExponent ? std::chars_format::general : std::chars_format::fixed);
    // A value that is not finite reads as 0, like one out of range.
    if (!std::isfinite(value))
        return 0.0;
    return negative ? -value : value;
}
