#pragma once
// Speeds in the speed edits of the Event tab. The settings file holds km/h; an edit shows km/h or mi/h as
// the service page's unit says, converted when the unit changes and converted back when the page saves.
// Conversions round half up and cut toward zero, so a number typed in mi/h is one the recorder's own
// conversion gives (78 mi/h saves as 126 km/h). A value the user leaves alone keeps its km/h value
// (LoadedMetric): 125 km/h shows as 78 mi/h and saves as 125.

#include <QString>

class QLineEdit;

constexpr int kSpeedKmh = 0;
constexpr int kSpeedMph = 1;

// A whole km/h value shown in mi/h, at most 621 (999 km/h).
int KmhToMph(int kmh);
// A whole mi/h value shown in km/h, at most 999 (the largest number a three-digit edit holds).
int MphToKmh(int mph);

// Converts the number `edit` shows from unit `shown` to `unit`. Any other pair (the same unit, or a value
// that is no unit) leaves the text as it is.
void ConvertSpeedEdit(QLineEdit* edit, int shown, int unit);

// The km/h value a speed edit saves. Shown in mi/h, the text is read as a decimal fraction (a dot is the
// decimal point, whatever the locale), converted and cut, without a cap; shown in km/h, its leading whole
// number is taken. A text without a number saves 0.
int SavedKmh(const QString& text, int shown);

// "km/h Over" or "mi/h Over" (the language text EVENT/OVER) for `unit`.
QString SpeedOverLabel(int unit);
