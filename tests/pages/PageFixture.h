#pragma once
// What the page tests share: the real main window built offscreen as the tool builds it at start-up, with
// its per-user folder and executable folder in a temporary folder, and small helpers to act on controls
// the way a user does and to read back what a save writes.

#include "TestFiles.h"
#include "app/DlgPassword.h"
#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "app/VarnelDlg.h"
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

// The lines of `section` in a settings file's bytes, without the header line of the section.
inline QList<QByteArray> SectionLines(const QByteArray& file, const QByteArray& section)
{
    QList<QByteArray> lines;
    bool inside = false;
    for (const QByteArray& raw : file.split('\n')) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (line.startsWith('[')) {
            inside = line == '[' + section + ']';
            continue;
        }
        if (inside && !line.isEmpty())
            lines << line;
    }
    return lines;
}

// The real main window in a temporary world. Call Start in init() and Stop in cleanup().
class MainWindowFixture {
public:
    // Builds the main window as the tool does at start-up, in edition `vender`; the default settings file is
    // missing, so every page shows its defaults.
    CVarnelDlg* Start(int vender = 0, const QByteArray& langFile = QByteArray())
    {
        m_dir = std::make_unique<QTemporaryDir>();
        if (!m_dir->isValid())
            return nullptr;
        platform::SetAppDataFolderOverride(m_dir->filePath(QStringLiteral("data")));
        // No real modal box: a number prompt is answered as if the right number was typed, every other
        // dialog is closed at once, message boxes are acknowledged.
        ui::SetModalHook([](QDialog& dialog) {
            return int(qobject_cast<CDlgPassword*>(&dialog) ? QDialog::Accepted : QDialog::Rejected);
        });
        ui::SetMessageBoxHook([](const QString&, const QString&, int) { return int(ui::IDOK); });
        const QString exe = m_dir->filePath(QStringLiteral("bin"));
        WriteFile(exe + QStringLiteral("/App.ini"),
                  "[GUI]\r\nVender=" + QByteArray::number(vender) + "\r\nLanguage=16\r\n");
        if (!langFile.isNull())
            WriteFile(exe + QStringLiteral("/selvolang_fr.ini"), langFile);
        theApp.LoadEdition(exe);
        m_dlg = std::make_unique<CVarnelDlg>();
        g_pMainDlg = m_dlg.get();
        theApp.InitUserSettings();
        m_dlg->OnInitDialog();
        return m_dlg.get();
    }

    void Stop()
    {
        g_pMainDlg = nullptr;
        m_dlg.reset();
        ui::SetModalHook(nullptr);
        ui::SetMessageBoxHook(nullptr);
        platform::SetAppDataFolderOverride(QString(), false);
        m_dir.reset();
    }

    // Writes a settings file into the temporary folder and returns its path.
    QString WriteSettings(const QByteArray& bytes, const QString& name = QStringLiteral("setting.ini"))
    {
        const QString path = m_dir->filePath(name);
        WriteFile(path, bytes);
        return path;
    }

    // Opens a settings file with `bytes` in every page.
    void Load(const QByteArray& bytes, const QString& name = QStringLiteral("setting.ini"))
    {
        m_dlg->LoadSettingsFile(WriteSettings(bytes, name));
    }

    // What a save writes now, as bytes.
    QByteArray Saved() { return m_dlg->BuildSettingsDocument(m_dir->filePath(QStringLiteral("saved.ini"))).ToBytes(); }

    // The lines a save writes into `section`.
    QList<QByteArray> SavedSection(const QByteArray& section) { return SectionLines(Saved(), section); }

    // The value a save writes for `key` of `section` (a null array when it writes none).
    QByteArray SavedValue(const QByteArray& section, const QByteArray& key)
    {
        for (const QByteArray& line : SavedSection(section))
            if (line.startsWith(key + '='))
                return line.mid(key.size() + 1);
        return QByteArray();
    }

    // Saves into a file, then opens that file again.
    void SaveAndReopen()
    {
        const QString path = m_dir->filePath(QStringLiteral("reopen.ini"));
        QVERIFY(m_dlg->BuildSettingsDocument(path).Commit(path));
        m_dlg->LoadSettingsFile(path);
    }

    CVarnelDlg* Dlg() const { return m_dlg.get(); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CVarnelDlg> m_dlg;
};

}  // namespace pagetest
