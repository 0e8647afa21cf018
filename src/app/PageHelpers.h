#pragma once
// What the settings pages share: their base class with the calls pages make on their siblings, the base of
// a page that holds sub-pages in tabs, the key filter that keeps Enter and Escape inside a page, combo
// selection by stored value, the load and save of one section's keys, and small layout rows.

#include "app/NumberText.h"

#include <QBoxLayout>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>

class QAbstractButton;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QTabWidget;

// A page shown in a tab of the main window or of a tab host. Construction makes the object only; the
// controls are built by OnInitDialog, when language texts and the per-user folder are known.
//
// Pages reach their siblings only through g_pMainDlg: its page members, their narrow accessors, and the
// calls below, which do nothing on a page that has no use for them.
class CKvPage : public QWidget {
    Q_OBJECT
public:
    explicit CKvPage(QWidget* parent = nullptr);

    // Builds the page's controls; called once by the window that shows the page.
    virtual void OnInitDialog() {}
    // Reads the page's keys from the settings file into its controls.
    virtual void LoadSettings(const QString& path) { Q_UNUSED(path); }
    // Writes the page's keys into the settings file.
    virtual void SaveSettings(const QString& path) { Q_UNUSED(path); }

    // Enables the page's controls from its own and its siblings' state.
    virtual void UpdateControls() {}
    // Shows speeds (and heights and distances) in `unit`: 0 km/h, 1 mi/h.
    virtual void SetSpeedUnit(int unit) { Q_UNUSED(unit); }
    // Enables the page's sound checks (the speaker volume is not off) or disables them.
    virtual void AllowSound(bool allowed) { Q_UNUSED(allowed); }
    // Enables the page's "Use" check (its camera is on) or clears and disables it.
    virtual void AllowUse(bool allowed) { Q_UNUSED(allowed); }
};

// A page holding sub-pages in a tab control of its own, one visible at a time. It has no keys of its own:
// its load passes the file on to the sub-pages in its load order, which may differ from the tab order.
class CKvTabHost : public CKvPage {
    Q_OBJECT
public:
    explicit CKvTabHost(QWidget* parent = nullptr);

    // Builds the tab control, then the tabs (BuildTabs); the first tab is shown.
    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    // Refreshes every sub-page of the load order.
    void UpdateControls() override;
    // The sub-pages in the order a load reaches them.
    const QList<CKvPage*>& LoadOrder() const { return m_loadOrder; }

    QTabWidget* m_tab = nullptr;

protected:
    // Adds the tabs with AddTab and sets the load order with SetLoadOrder.
    virtual void BuildTabs() = 0;
    // Builds `page` and adds it as the next tab, its text the language text `section`/`key`.
    void AddTab(const char* section, const char* key, const char* def, CKvPage* page);
    void SetLoadOrder(QList<CKvPage*> pages) { m_loadOrder = std::move(pages); }

private:
    QList<CKvPage*> m_loadOrder;
};

// What a tab shows for `page`: a tab host as it is, since each of its own pages scrolls under its tab bar;
// any other page in a scroll area of its own that makes it as wide as the tab and scrolls it up and down
// where the tab is shorter than the page. The tab bars stay in view: nothing scrolls them away.
QWidget* ScrolledPage(CKvPage* page);

// Makes Enter and Escape typed anywhere inside `widget` (a settings page, or a dialog that behaves like
// one) go no further: they neither press a default button nor close a window.
void InstallPageKeyFilter(QWidget* widget);

// Selects the first item whose data equals `value` (signed 32-bit compare), else item 0. Returns the
// selected index, or 0 when the list is empty.
int SelectComboByData(QComboBox* combo, int value);

// The selected item's data as a signed 32-bit number (0 when nothing is selected).
int ComboData(const QComboBox* combo);

// What a save needs of a key of a settings section: its name. A name holding one "%d" or "%02d" names a
// family of keys, and `number` is the member meant (-1 where the name stands as it is).
struct KeyName {
    const char* name;
    int number;
};

// A key of a settings section with its default. Each page names its keys once, at the top of its file, in
// the order it writes them. A family of keys (one per channel, station slot or zone) is declared once with
// its pattern, {"CH%d_QUALITY", 1}, and used as Numbered(channel). A key that is only written has no default.
template <class T> struct SettingKey {
    const char* name = nullptr;
    T def{};
    int number = -1;

    // The member `n` of the family, with the family's default.
    constexpr SettingKey Numbered(int n) const { return {name, def, n}; }
    constexpr operator KeyName() const { return {name, number}; }
};
using IntKey = SettingKey<int>;
using TextKey = SettingKey<const char*>;

// The keys of one section of one settings file, read into controls and written from them.
// Integers follow the profile rules (a missing key or empty value gives the default); a check box is set
// by any non-zero value and written as 0 or 1; a combo box selects the item carrying the value and writes
// the selected item's data; texts are read with a buffer of `bufChars` characters (the UTF-8 form: bytes,
// 128 by default) and written as typed.
class PageSection {
public:
    PageSection(QString section, QString path);

    int Int(const IntKey& key) const;
    QString Text(const TextKey& key, int bufChars = 256) const;
    QByteArray Utf8(const TextKey& key, int bufBytes = 128) const;

    void LoadCheck(QAbstractButton* check, const IntKey& key) const;
    // Returns the value read (which may differ from the selected item's data).
    int LoadCombo(QComboBox* combo, const IntKey& key) const;
    // The integer as decimal text.
    void LoadNumber(QLineEdit* edit, const IntKey& key) const;
    void LoadText(QLineEdit* edit, const TextKey& key, int bufChars = 256) const;
    void LoadUtf8Text(QLineEdit* edit, const TextKey& key, int bufBytes = 128) const;

    // The saves take any key: a number the page reads may be written as the text its edit shows.
    void WriteInt(KeyName key, int value) const;
    void WriteText(KeyName key, const QString& text) const;
    void WriteUtf8(KeyName key, const QByteArray& bytes) const;
    void SaveCheck(KeyName key, const QAbstractButton* check) const;
    void SaveCombo(KeyName key, const QComboBox* combo) const;
    void SaveText(KeyName key, const QLineEdit* edit) const;
    void SaveUtf8Text(KeyName key, const QLineEdit* edit) const;
    // Removes the section with all its keys.
    void Delete() const;

    const QString& Section() const { return m_section; }
    const QString& Path() const { return m_path; }

private:
    QString m_section;
    QString m_path;
};

// The values a load gave the number edits that a page may show in other units than the file's. The file
// holds metric values (km/h, m, cm); the page may show them in mi/h, yd or in, and a whole number taken
// there and back can land one off. While an edit shows the text the page gave it for its loaded value, that
// value stands: a change of units shows it afresh, and a save writes it as loaded. Once the user has
// changed the text, the edit converts and saves what it shows.
class LoadedMetric {
public:
    struct Entry {
        int metric;          // what a save writes while the edit is untouched
        QString metricText;  // the edit's text in metric units, as the load showed it
        QString shown;       // the text the page shows for it now
    };

    // The load has shown `metric` in `edit`, in metric units, as the edit's present text.
    void Remember(const QLineEdit* edit, int metric);
    // Shows `edit` in `unit` (0 metric; the page's other units otherwise): `convert` converts the edit's
    // number from the page's present unit as it does for a typed one. An untouched edit shows its loaded
    // text again once back in metric units.
    void Convert(QLineEdit* edit, int unit, const std::function<void()>& convert);
    // The metric value a save writes for `edit`: the loaded one while the edit is untouched, else `typed`,
    // the value the page reads from the text.
    int Saved(const QLineEdit* edit, int typed) const;

    // What is kept for `edit`, and keeping it for another edit, so that two pages showing one setting
    // hold it alike.
    std::optional<Entry> Find(const QLineEdit* edit) const;
    void Keep(const QLineEdit* edit, const std::optional<Entry>& entry);

private:
    QHash<const QLineEdit*, Entry> m_entries;
};

// The label of a number edit with its range: "<text> (<lo>~<hi>)".
QString RangeLabel(const QString& text, int lo, int hi);

// Pulls the number an edit shows into [lo, hi]; a text that is not a number becomes `lo`.
void ClampEdit(QLineEdit* edit, int lo, int hi);

// Keeps `label` (a row's caption, a unit or range text) enabled exactly while one of `controls` is enabled,
// so the text of a row that is off is drawn dimmed like its controls.
void FollowEnabled(QWidget* label, const QList<QWidget*>& controls);

// Widgets side by side, as a row of a QBoxLayout lays them out, where its width holds their minimum widths;
// given less, it folds into a column, each widget as wide as the column, so that a page fits a narrow window
// and grows in height instead. Its height follows its width: the page it lies in scrolls, not squeezes.
class FoldingRow : public QBoxLayout {
public:
    FoldingRow();

    // The width the items need side by side.
    int SideBySideWidth() const;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QLayoutItem*> ShownItems() const;
    // The room between `items` shown in a line.
    int Gaps(qsizetype items) const;
};

// A layout row holding `widgets` side by side, packed to the left.
QHBoxLayout* PackedRow(std::initializer_list<QWidget*> widgets);

// Adds a "label, edit, unit" row to `grid` at `row`: the label in column 0, the edit and a label with
// `unit` (none when empty) packed in column 1. The edit is kept narrow, for about `chars` characters.
// Both labels follow the edit's enabled state. Returns the unit label (nullptr without a unit), so a page
// can change it later.
QLabel* AddEditRow(QGridLayout* grid, int row, QLabel* label, QLineEdit* edit, const QString& unit = QString(),
                   int chars = 0);

// Adds a "label, widgets" row to `grid` at `row`, the widgets packed to the left of column 1. The texts of
// the row (a QLabel as `label`, QLabels among `widgets`) follow the enabled state of its other widgets; a
// read-only edit is a display, not one of them.
void AddRow(QGridLayout* grid, int row, QWidget* label, std::initializer_list<QWidget*> widgets);

// Keeps an edit narrow, wide enough for `chars` digits.
void SetEditChars(QLineEdit* edit, int chars);
