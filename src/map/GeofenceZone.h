#pragma once
// Geofence zones as the recorder stores them: a title of 1 to 10 characters and 3 to 20 points, each point
// "latitude,longitude" in ddmm.mmmmm form (whole degrees x 100 plus minutes, negative for south and west),
// written with "%.5f" and joined by commas. At most 20 zones exist.
//
// The two conversions keep the recorder's single-precision steps on purpose: the minutes it stores have
// single-precision resolution (36.108259 degrees becomes 3606.49561).

#include "modules/MapModule.h"  // the limits of zones and points

#include <QString>
#include <QStringList>

// Decimal degrees to ddmm.mmmmm; "not a number" for a value whose whole degrees do not fit an int.
double DegreesToDdmm(double degrees);
// ddmm.mmmmm to decimal degrees; "not a number" for a value whose whole degrees do not fit an int.
double DdmmToDegrees(double ddmm);

// One point of a zone text, its latitude and longitude items in ddmm.mmmmm, in decimal degrees. False, the
// outputs untouched, for an item that is not a finite number and for a point beyond 90 degrees of latitude
// or 180 of longitude.
bool ZonePointDegrees(const QString& latText, const QString& lngText, double& lat, double& lng);
