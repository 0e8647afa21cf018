#include "pages/event/GeofenceZone.h"

#include <cmath>

// Both conversions keep the sign and work on the absolute value: 36.5 degrees gives 36 whole
// degrees and 30 minutes, so 3630, and 3630 gives back 36.5.
double DegreesToDdmm(double degrees)
{
    const double a = std::fabs(degrees);
    const float d = float(int(a));
    const float m = float((a - double(d)) * 60.0);
    const float ddmm = float(double(m) + double(d) * 100.0);
    return degrees < 0 ? -double(ddmm) : double(ddmm);
}

double DdmmToDegrees(double ddmm)
{
    const double a = std::fabs(ddmm);
    const int d = int(a / 100.0);
    const float m = float(a - double(float(d) * 100.0f));
    const double result = double(m) / 60.0 + double(d);
    return ddmm < 0 ? -result : result;
}
