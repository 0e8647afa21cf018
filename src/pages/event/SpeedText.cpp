/*
 * Converts whole speeds between km/h and mi/h for the Event tab's edits and builds the Over label
 * for a unit. Each conversion ends in CutToInt, so an out-of-range double is never cast.
 */
#include "pages/event/SpeedText.h"

#include "app/NumberText.h"
#include "app/VarnelApp.h"

#include <QLineEdit>

#include <algorithm>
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

}  // namespace

// Rounds half up, caps, then cuts: 999 km/h gives 620.75 + 0.5 = 621.25, cut to 621, and
// MphToKmh(621) gives 999.89, capped and cut to 999.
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
