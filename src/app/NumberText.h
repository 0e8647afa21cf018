#pragma once
// Reads a text as a decimal integer the way the recorder's tools read an edit: leading blanks, an optional
// sign, then digits up to the first other character. A text that does not begin with a number reads as 0;
// a number beyond the 32-bit range reads as the nearer end of it.

#include <QString>

int LeadingInt(const QString& text);

// How a decimal number may be written: digits with an optional dot and more digits, and in the second form
// also an exponent ("1.5e2").
enum class DecimalForm { Fixed, WithExponent };

// The decimal number a text begins with, read the same way in every locale: leading blanks, an optional
// sign, digits with an optional dot (and, where the form allows, an exponent). A text that does not begin
// with a number, or a number beyond the range of a double, reads as 0.
double LeadingDecimal(const QString& text, DecimalForm form = DecimalForm::Fixed);

// An angle in whole degrees as the tool shows it: the number followed by the degree sign.
inline QString AngleText(int degrees) { return QString::number(degrees) + QChar(0x00B0); }
