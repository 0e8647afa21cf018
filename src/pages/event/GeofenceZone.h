#pragma once
// Geofence zones as the recorder stores them: a title of 1 to 10 characters and 3 to 20 points, each point
// "latitude,longitude" in ddmm.mmmmm form (whole degrees x 100 plus minutes, negative for south and west),
// written with "%.5f" and joined by commas. At most 20 zones exist.
//
// The two conversions keep the recorder's single-precision steps on purpose: the minutes it stores have
// single-precision resolution (36.108259 degrees becomes 3606.49561).

#include <QString>
#include <QStringList>

constexpr int kMaxZones = 20;
constexpr int kMinZonePoints = 3;
constexpr int kMaxZonePoints = 20;
constexpr int kMaxZoneTitleChars = 10;

// Decimal degrees to ddmm.mmmmm.
double DegreesToDdmm(double degrees);
// ddmm.mmmmm to decimal degrees.
double DdmmToDegrees(double ddmm);
