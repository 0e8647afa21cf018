#pragma once
// What the page tests share: the real main window built offscreen as the tool builds it at start-up, with
// its per-user folder and executable folder in a temporary folder, and small helpers to act on controls
// the way a user does and to read back what a save writes.

#include "MainWindowFixture.h"
#include "TestFiles.h"
#include "app/DlgPassword.h"
#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "window/VarnelDlg.h"
#include "platform/Environment.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace pagetest {

// Chooses the item carrying `value` as a user does: the selection changes and the list reports it.
inline void Choose(QComboBox* combo, int value)
{
    const int index = combo->findData(value);
    QVERIFY2(index >= 0, qPrintable(QStringLiteral("no item with value %1").arg(value)));
    QVERIFY(combo->isEnabled());
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Clicks a check box or button as a user does (nothing happens when it is disabled).
inline void Click(QAbstractButton* button) { button->click(); }

// Types `text` into a widget key by key (any characters, not only those of a US keyboard).
inline void Type(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, char(c.unicode()));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// Replaces an edit's text by typing: select all, delete, then type `text` key by key.
inline void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    Type(edit, text);
}

// The edit loses the keyboard focus.
inline void LeaveEdit(QLineEdit* edit)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
}

// The shown items of a list.
inline QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}


using ::MainWindowFixture;

}  // namespace pagetest
