#pragma once
// Reads a text as a decimal integer the way the recorder's tools read an edit: leading blanks, an optional
// sign, then digits up to the first other character. A text that does not begin with a number reads as 0;
// a number beyond the 32-bit range reads as the nearer end of it.

#include <QString>

int LeadingInt(const QString& text);
