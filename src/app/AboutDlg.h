#pragma once
// The about box: the tool's name by edition, its version, the firmware line and the copyright line.

#include <QDialog>

class QLabel;
class QPushButton;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    // `version` is the tool's version as the main window shows it.
    explicit CAboutDlg(const QString& version, QWidget* parent = nullptr);

    // The copyright line of an edition.
    static QString CopyrightLine(int vender);

    QLabel* m_lblIcon = nullptr;
    QLabel* m_lblName = nullptr;
    QLabel* m_lblVersion = nullptr;
    QLabel* m_lblFirmware = nullptr;
    QLabel* m_lblCopyright = nullptr;
    QLabel* m_lblRights = nullptr;
    QPushButton* m_btnOk = nullptr;
};
