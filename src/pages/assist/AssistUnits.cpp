#include "pages/assist/AssistUnits.h"

#include "app/NumberText.h"

#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace assist {

namespace {

constexpr double kMphFactor = 1.60933;  // km/h per mi/h
constexpr double kYardsPerMetre = 1.093613;
constexpr double kMetresPerYard = 0.9144;
constexpr double kCmPerInch = 2.54;

// x + 0.5 truncated toward zero, kept inside the 32-bit range.
int RoundHalfUp(double x)
{
    const double v = std::trunc(x + 0.5);
    if (!(v > double(INT_MIN)))
        return INT_MIN;
    return v < double(INT_MAX) ? int(v) : INT_MAX;
}

double MetricFactor(Quantity q)
{
    switch (q) {
    case Quantity::Speed:
        return kMphFactor;
    case Quantity::Distance:
        return kMetresPerYard;
    case Quantity::Height:
        return kCmPerInch;
    }
    return 1.0;
}

}  // namespace

int ToImperial(int n, Quantity q)
{
    if (q == Quantity::Distance)
        return RoundHalfUp(n * kYardsPerMetre);
    return RoundHalfUp(n / MetricFactor(q));
}

int ToMetric(int n, Quantity q) { return RoundHalfUp(n * MetricFactor(q)); }

double LeadingDecimal(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto digit = [&](qsizetype at) { return at < n && text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('9'); };
    while (i < n && (text[i] == QLatin1Char(' ') || (text[i].unicode() >= 9 && text[i].unicode() <= 13)))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    const qsizetype intStart = i;
    while (digit(i))
        ++i;
    bool any = i > intStart;
    if (i < n && text[i] == QLatin1Char('.')) {
        const qsizetype fracStart = ++i;
        while (digit(i))
            ++i;
        any = any || i > fracStart;
    }
    if (!any)
        return 0.0;
    qsizetype end = i;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        if (digit(j)) {
            while (digit(j))
                ++j;
            end = j;
        }
    }
    // QString::toDouble reads the C locale whatever the user's locale is.
    bool ok = false;
    const double v = text.mid(start, end - start).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

int SavedMetric(const QString& text, int unit, Quantity q)
{
    if (unit != kImperial)
        return LeadingInt(text);
    return RoundHalfUp(LeadingDecimal(text) * MetricFactor(q));
}

void ConvertEdit(QLineEdit* edit, int from, int to, Quantity q, Bounds metric, Bounds imperial)
{
    int value = 0;
    if (from == kMetric && to == kImperial)
        value = std::clamp(ToImperial(LeadingInt(edit->text()), q), imperial.lo, imperial.hi);
    else if (from == kImperial && to == kMetric)
        value = std::clamp(ToMetric(LeadingInt(edit->text()), q), metric.lo, metric.hi);
    else
        return;
    edit->setText(QString::number(value));
}

void ClampEditTo(QLineEdit* edit, Bounds b)
{
    edit->setText(QString::number(std::clamp(LeadingInt(edit->text()), b.lo, b.hi)));
}

}  // namespace assist
