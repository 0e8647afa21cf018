/*
 * Converts between decimal degrees and the recorder's ddmm.mmmmm form, and reads one stored point
 * back as degrees.
 */
#include "map/GeofenceZone.h"

#include <cmath>
#include <limits>

namespace {

// Below this the whole part of a value converts to an int; "not a number" fails the test as well.
constexpr double kIntLimit = 2147483647.0;

}  // namespace

double DegreesToDdmm(double degrees)
{
    const double a = std::fabs(degrees);
    if (!(a < kIntLimit))
        return std::numeric_limits<double>::quiet_NaN();
    // For example, -1.5 gives a 1.5, d 1 and m 30, so ddmm is 130 and the result is -130.
    const float d = float(int(a));
    const float m = float((a - double(d)) * 60.0);
    const float ddmm = float(double(m) + double(d) * 100.0);
    return degrees < 0 ? -double(ddmm) : double(ddmm);
}

double DdmmToDegrees(double ddmm)
{
    const double a = std::fabs(ddmm);
    if (!(a / 100.0 < kIntLimit))
        return std::numeric_limits<double>::quiet_NaN();
    // The reverse: 130 gives d 1 and m 30, so the result is 1.5.
    const int d = int(a / 100.0);
    const float m = float(a - double(float(d) * 100.0f));
    const double result = double(m) / 60.0 + double(d);
    return ddmm < 0 ? -result : result;
}

bool ZonePointDegrees(const QString& latText, const QString& lngText, double& lat, double& lng)
{
    bool latOk = false;
    bool lngOk = false;
    const double la = DdmmToDegrees(latText.toDouble(&latOk));
    const double ln = DdmmToDegrees(lngText.toDouble(&lngOk));
    // A NaN from an out-of-range value fails the <= tests, because every comparison with NaN is
    // false.
    if (!latOk || !lngOk || !(std::fabs(la) <= 90.0) || !(std::fabs(ln) <= 180.0))
        return false;
    lat = la;
    lng = ln;
    return true;
}
