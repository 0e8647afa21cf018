#pragma once
// The settings dialog: the language of the tool. A change is stored in the per-user App.ini and takes
// effect through a restart of the program; a language whose file is missing is refused, with a box naming
// the file and its folder.

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class CDlgSetting : public QDialog {
    Q_OBJECT
public:
    explicit CDlgSetting(QWidget* parent = nullptr);

    QLabel* m_lblLanguage = nullptr;
    QComboBox* m_cboLanguage = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;

public slots:
    // Stores the chosen language; restarts the program when it changed. A new language without its file
    // changes nothing: the box says which file is missing where.
    void OnBnClickedOk();
};
