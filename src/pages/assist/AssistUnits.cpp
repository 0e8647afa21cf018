/*
 * Converts speed, distance and height values between metric and imperial units for line edits.
 * Results are rounded half up into the int range, and converted edit values are clamped to the
 * bounds of the target system.
 */
#include "pages/assist/AssistUnits.h"

#include "app/NumberText.h"
#include "app/PageHelpers.h"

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
    // For example, 2.5 gives 3, -2.5 gives -2 and -2.6 gives -2, since the truncation moves toward
    // zero.
    const double v = std::trunc(x + 0.5);
    // The negated test also sends NaN to INT_MIN.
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
    // Any other quantity value falls back to a factor of 1.
    return 1.0;
}

}  // namespace

int ToImperial(int n, Quantity q)
{
    // For example, 100 m gives 109.36, so 109 yd; 100 km/h divided by 1.60933 gives 62.14, so 62
    // mph.
    if (q == Quantity::Distance)
        return RoundHalfUp(n * kYardsPerMetre);
    return RoundHalfUp(n / MetricFactor(q));
}

int ToMetric(int n, Quantity q) { return RoundHalfUp(n * MetricFactor(q)); }

int SavedMetric(const QString& text, int unit, Quantity q)
{
    // Metric text is read as a whole number; imperial text may carry decimals or an exponent, e.g.
    // "62.5" mph times 1.60933 gives 100.58, so 101 km/h.
    if (unit != kImperial)
        return LeadingInt(text);
    return RoundHalfUp(LeadingDecimal(text, DecimalForm::WithExponent) * MetricFactor(q));
}

void ConvertEdit(QLineEdit* edit, int from, int to, Quantity q, Bounds metric, Bounds imperial)
{
    int value = 0;
    // Only a switch between the two systems rewrites the edit; any other pair of units leaves the
    // text untouched.
    if (from == kMetric && to == kImperial)
        value = std::clamp(ToImperial(LeadingInt(edit->text()), q), imperial.lo, imperial.hi);
    else if (from == kImperial && to == kMetric)
        value = std::clamp(ToMetric(LeadingInt(edit->text()), q), metric.lo, metric.hi);
    else
        return;
    edit->setText(QString::number(value));
}

void ClampEditTo(QLineEdit* edit, Bounds b) { ClampEdit(edit, b.lo, b.hi); }

}  // namespace assist
