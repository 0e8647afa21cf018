#pragma once
// The real main window in a temporary world, built as the tool builds it at start-up.

#include "TestFiles.h"
#include "app/DlgPassword.h"
#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "app/VisualStyle.h"
#include "window/VarnelDlg.h"
#include "platform/Environment.h"

#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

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

// The page that tab `index` of `tabs` shows, out of the scroll area that holds it where it scrolls.
inline QWidget* TabPage(const QTabWidget* tabs, int index)
{
    QWidget* shown = tabs->widget(index);
    if (auto* area = qobject_cast<QScrollArea*>(shown))
        return area->widget();
    return shown;
}

// Makes the tab of `tabs` that shows `page` the current one.
inline void ShowTab(QTabWidget* tabs, const QWidget* page)
{
    for (int i = 0; i < tabs->count(); ++i)
        if (TabPage(tabs, i) == page)
            tabs->setCurrentIndex(i);
}

// Every button below the pages that shows lies inside `area` (a screen's free area), nothing of it cut off.
inline void VerifyButtonsInside(CVarnelDlg* dlg, const QRect& area)
{
    int buttons = 0;
    for (QPushButton* b : dlg->findChildren<QPushButton*>()) {
        if (b->window() != dlg || !b->isVisible() || dlg->m_tab->isAncestorOf(b))
            continue;
        ++buttons;
        const QRect onScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
        QVERIFY2(area.contains(onScreen), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                         .arg(b->text())
                                                         .arg(onScreen.x())
                                                         .arg(onScreen.y())
                                                         .arg(onScreen.width())
                                                         .arg(onScreen.height())));
        QCOMPARE(b->visibleRegion(), QRegion(b->rect()));
    }
    QCOMPARE(buttons, 6);
}

// The real main window in a temporary world. Call Start in init() and Stop in cleanup().
class MainWindowFixture {
public:
    // Builds the main window as the tool does at start-up, in edition `vender` and language 16 (whose file
    // is `langFile` when given); `appIniExtra` goes into [GUI] of App.ini first. The default settings file
    // is missing, so every page shows its defaults.
    CVarnelDlg* Start(int vender = 0, const QByteArray& langFile = QByteArray(),
                      const QByteArray& appIniExtra = QByteArray())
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
                  "[GUI]\r\nVender=" + QByteArray::number(vender) + "\r\n" + appIniExtra + "Language=16\r\n");
        if (!langFile.isNull())
            WriteFile(exe + QStringLiteral("/selvolang_fr.ini"), langFile);
        theApp.LoadEdition(exe);
        // The tool's look, which the tool sets once at start-up before any window is built.
        static const bool styled = (ApplyVisualStyle(), true);
        Q_UNUSED(styled);
        m_dlg = std::make_unique<CVarnelDlg>();
        theApp.InitUserSettings();
        m_dlg->OnInitDialog();
        return m_dlg.get();
    }

    // Closes the main window and starts the tool again in the same temporary world: files written since Start
    // (a default settings file, say) are there at this start. The hooks in force stay.
    CVarnelDlg* StartAgain()
    {
        m_dlg.reset();
        m_dlg = std::make_unique<CVarnelDlg>();
        theApp.InitUserSettings();
        m_dlg->OnInitDialog();
        return m_dlg.get();
    }

    // Ends the window of init() and builds a new one in another edition or language (same arguments as
    // Start); the test's cleanup() ends it as usual.
    CVarnelDlg* Restart(int vender, const QByteArray& langFile = QByteArray(),
                        const QByteArray& appIniExtra = QByteArray())
    {
        Stop();
        return Start(vender, langFile, appIniExtra);
    }

    void Stop()
    {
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
    // A path inside the fixture's temporary folder.
    QString Path(const QString& name) const { return m_dir->filePath(name); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CVarnelDlg> m_dlg;
};

