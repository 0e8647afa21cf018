#pragma once
// Cutting texts at delimiters, for the zone lists and the map page's answers.

#include <QString>
#include <QStringList>

// Moves the text before the first character of `delimiters` into `token` and keeps what follows that one
// character in `text`; without a delimiter the whole text becomes the token and `text` becomes empty.
void SplitToken(QString& token, QString& text, const QString& delimiters);

// Fills `items` with the comma-separated items of `text`, stopping at the first empty item. Returns 1.
int SplitCommaList(const QString& text, QStringList& items);
