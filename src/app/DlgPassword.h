#pragma once
// Asks for the encryption number of a settings file. Accepted: the expected number, or the master number.

#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

class CDlgPassword : public QDialog {
    Q_OBJECT
public:
    explicit CDlgPassword(QWidget* parent = nullptr);

    int m_nExpected = 0;

    QLabel* m_lblPrompt = nullptr;
    QLabel* m_lblNumber = nullptr;
    QLineEdit* m_edtNumber = nullptr;
    QPushButton* m_btnOk = nullptr;

protected:
    // Places the prompt centred over the window it asks for: the main window, or before that shows (at
    // start-up) the splash.
    void showEvent(QShowEvent* event) override;

public slots:
    // Judges the typed number: ends the dialog when it opens, else empties the edit and says why.
    void OnBnClickedOk();
};
