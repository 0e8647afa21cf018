#include "pages/event/SpeedText.h"

#include "app/NumberText.h"
#include "app/VarnelApp.h"

#include <QLineEdit>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr double kKmPerMile = 1.60933;
constexpr int kMaxMph = 621;
constexpr int kMaxKmh = 999;

// x cut toward zero; values beyond the 32-bit range give its nearer end (a cast would be undefined there).
int CutToInt(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (x <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(x);
}

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || (c.unicode() >= 9 && c.unicode() <= 13); }
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

int KmhToMph(int kmh) { return CutToInt(std::min(kmh / kKmPerMile + 0.5, double(kMaxMph))); }

int MphToKmh(int mph) { return CutToInt(std::min(mph * kKmPerMile + 0.5, double(kMaxKmh))); }

void ConvertSpeedEdit(QLineEdit* edit, int shown, int unit)
{
    if (shown == kSpeedKmh && unit == kSpeedMph)
        edit->setText(QString::number(KmhToMph(LeadingInt(edit->text()))));
    else if (shown == kSpeedMph && unit == kSpeedKmh)
        edit->setText(QString::number(MphToKmh(LeadingInt(edit->text()))));
}

int SavedKmh(const QString& text, int shown)
{
    if (shown == kSpeedMph)
        return CutToInt(LeadingDecimal(text) * kKmPerMile + 0.5);
    return LeadingInt(text);
}

QString SpeedOverLabel(int unit)
{
    return CVarnelApp::FormatString(unit == kSpeedMph ? "mi/h %s" : "km/h %s",
                                    theApp.GetLangText("EVENT", "OVER", "Over"));
}

double LeadingDecimal(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    const qsizetype start = i;
    while (i < n && IsDigit(text[i]))
        ++i;
    qsizetype digits = i - start;
    if (i < n && text[i] == QLatin1Char('.')) {
        const qsizetype point = i++;
        while (i < n && IsDigit(text[i]))
            ++i;
        digits += i - point - 1;
    }
    if (digits == 0)
        return 0.0;
    // Only ASCII digits and a dot remain: from_chars reads them the same way in every locale.
    const QByteArray number = text.mid(start, i - start).toLatin1();
    // The edits' texts hold at most 255 characters, far inside the range of a double.
    double value = 0.0;
    std::from_chars(number.constData(), number.constData() + number.size(), value, std::chars_format::fixed);
    return negative ? -value : value;
}
