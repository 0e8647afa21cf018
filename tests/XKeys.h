#pragma once
// Key events as an X server delivers them: each key comes with the text it carries. Delete carries "\x7f",
// Backspace "\b", Ctrl with a letter the matching control character (Ctrl+A "\x01", Ctrl+V "\x16"), a typed
// character itself; the cursor keys (Home, End, the arrows, Insert) carry none.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace xkeys {

// Presses and releases `key` with `mods`, both events carrying `text`.
inline void Press(QWidget* widget, int key, Qt::KeyboardModifiers mods, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(widget, &release);
}

// Types one character as its key with its text.
inline void TypeChar(QWidget* widget, QChar c) { Press(widget, c.toUpper().unicode(), Qt::NoModifier, QString(c)); }

// Plays a script of keys, words separated by blanks: "Del", "BS", "Space", "Home", "End", "Left", "Right",
// "Ins" name keys; a "S-" prefix adds Shift ("S-Home", "S-Ins"); "^A" to "^Z" are Ctrl with the letter; any
// other word is typed character by character.
inline void Play(QWidget* widget, const QString& script)
{
    struct Named {
        const char* word;
        int key;
        const char* text;
    };
    static const Named kNamed[] = {
        {"Del", Qt::Key_Delete, "\x7f"}, {"BS", Qt::Key_Backspace, "\b"}, {"Space", Qt::Key_Space, " "},
        {"Home", Qt::Key_Home, ""},      {"End", Qt::Key_End, ""},        {"Left", Qt::Key_Left, ""},
        {"Right", Qt::Key_Right, ""},    {"Ins", Qt::Key_Insert, ""},
    };
    for (QString word : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Qt::KeyboardModifiers mods = Qt::NoModifier;
        if (word.size() > 2 && word.startsWith(QLatin1String("S-"))) {
            mods = Qt::ShiftModifier;
            word = word.mid(2);
        }
        if (word.size() == 2 && word[0] == QLatin1Char('^') && word[1] >= QLatin1Char('A')
            && word[1] <= QLatin1Char('Z')) {
            const ushort letter = word[1].unicode();
            Press(widget, Qt::Key_A + (letter - 'A'), mods | Qt::ControlModifier, QString(QChar(letter - 'A' + 1)));
            continue;
        }
        bool named = false;
        for (const Named& n : kNamed) {
            if (word == QLatin1String(n.word)) {
                Press(widget, n.key, mods, QString::fromLatin1(n.text));
                named = true;
                break;
            }
        }
        if (!named)
            for (QChar c : word)
                TypeChar(widget, c);
    }
}

}  // namespace xkeys
