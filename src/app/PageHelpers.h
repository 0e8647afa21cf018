#pragma once
// What the settings pages share: their base class, the key filter that keeps Enter and Escape inside a
// page, and the selection of a combo-box item by its stored value.

#include "app/NumberText.h"

#include <QString>
#include <QWidget>

#include <initializer_list>

class QComboBox;
class QHBoxLayout;

// A page shown in a tab of the main window or of a tab host. Construction makes the object only; the
// controls are built by OnInitDialog, when language texts and the per-user folder are known.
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
};

// Makes Enter and Escape typed anywhere inside `widget` (a settings page, or a dialog that behaves like
// one) go no further: they neither press a default button nor close a window.
void InstallPageKeyFilter(QWidget* widget);

// Selects the first item whose data equals `value` (signed 32-bit compare), else item 0. Returns the
// selected index, or 0 when the list is empty.
int SelectComboByData(QComboBox* combo, int value);

// The selected item's data as a signed 32-bit number (0 when nothing is selected).
int ComboData(const QComboBox* combo);


// A layout row holding `widgets` side by side, packed to the left.
QHBoxLayout* PackedRow(std::initializer_list<QWidget*> widgets);
