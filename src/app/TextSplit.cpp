#include "app/TextSplit.h"

void SplitToken(QString& token, QString& text, const QString& delimiters)
{
    for (int i = 0; i < text.size(); ++i) {
        if (delimiters.contains(text.at(i))) {
            token = text.left(i);
            text = text.mid(i + 1);
            return;
        }
    }
    token = text;
    text.clear();
}

int SplitCommaList(const QString& text, QStringList& items)
{
    items.clear();
    QString rest = text;
    QString token;
    for (;;) {
        SplitToken(token, rest, QStringLiteral(","));
        if (token.isEmpty())
            break;
        items.append(token);
    }
    return 1;
}
