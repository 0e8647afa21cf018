#pragma once
// Units of the driver-assistance pages. The settings file holds km/h, m and cm; the pages can show mi/h,
// yd and in instead. Every conversion adds 0.5 and truncates toward zero, as the recorder converts, so a
// number typed in mi/h may land one off (43 mi/h saves as 69 km/h). A value the user leaves alone keeps its
// metric value (LoadedMetric): 70 km/h shows as 43 mi/h and saves as 70.

#include <QString>

#include <climits>

class QLineEdit;

namespace assist {

// The unit a page shows: 0 km/h, m, cm; 1 mi/h, yd, in.
constexpr int kMetric = 0;
constexpr int kImperial = 1;

enum class Quantity { Speed, Distance, Height };

// Bounds an edit's number is brought into; a bound that is only a cap has no lower end.
struct Bounds {
    int lo;
    int hi;
};
constexpr Bounds Cap(int hi) { return {INT_MIN, hi}; }

// A whole metric number as shown in imperial units: speeds and heights divided by their factor (1.60933,
// 2.54), distances multiplied by 1.093613; then + 0.5, truncated.
int ToImperial(int n, Quantity q);
// A whole imperial number as metric: multiplied by 1.60933, 0.9144 or 2.54; then + 0.5, truncated.
int ToMetric(int n, Quantity q);

// The metric number a save writes for an edit showing `text` in `unit`: in metric its integer; in
// imperial its decimal number multiplied by the factor of ToMetric, + 0.5, truncated.
int SavedMetric(const QString& text, int unit, Quantity q);

// Shows an edit's number, shown so far in unit `from`, in unit `to` and brings it into `to`'s bounds.
// Only a switch between metric and imperial converts; any other pair leaves the text as it is.
void ConvertEdit(QLineEdit* edit, int from, int to, Quantity q, Bounds metric, Bounds imperial);

// The edit's number brought into `b`, written back in decimal (a text that is not a number reads as 0).
void ClampEditTo(QLineEdit* edit, Bounds b);

// Bounds for the unit a page shows (anything but imperial is metric).
inline Bounds ForUnit(int unit, Bounds metric, Bounds imperial) { return unit == kImperial ? imperial : metric; }

}  // namespace assist
