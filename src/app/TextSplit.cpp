/*
 * Splits text at delimiters: SplitToken takes one token off the front of a text the caller keeps
 * consuming, and SplitCommaList cuts a whole text at commas into a list.
 */
#include "app/TextSplit.h"

void SplitToken(QString& token, QString& text, const QString& delimiters)
{
    for (int i = 0; i < text.size(); ++i) {
        if (delimiters.contains(text.at(i))) {
            token = text.left(i);
            // The delimiter itself is dropped: "x;y" leaves token "x" and text "y".
            text = text.mid(i + 1);
            return;
        }
    }
    token = text;
    text.clear();
}

int SplitCommaList(const QString& text, QStringList& items)
{
    // One pass over the text: each item is copied once.
    items.clear();
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype comma = text.indexOf(QLatin1Char(','), from);
        if (comma < 0)
            comma = text.size();
        // An empty item ends the list: "a,,b" gives only "a", and a leading comma gives none.
        if (comma == from)
            break;
        items.append(text.mid(from, comma - from));
        from = comma + 1;
    }
    return 1;
}
