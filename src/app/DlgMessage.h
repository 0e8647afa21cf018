#pragma once
// A please-wait box with moving dots, shown while a worker runs. Mode 0 is the save's box (no title),
// any other mode the card format's (titled). It can be shown many times; each showing starts afresh.

#include <QBasicTimer>
#include <QDialog>

class QLabel;

class CDlgMessage : public QDialog {
    Q_OBJECT
public:
    explicit CDlgMessage(int mode, QWidget* parent = nullptr);

    // Sets the title and the wait text, starts the dots.
    void OnInitDialog();
    // One tick of the dots: the wait text with m_nDots full stops, then the next count (4 -> 0).
    void OnTimer();

    int m_nMode = 0;
    int m_nDots = 0;
    QLabel* m_lblText = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void done(int result) override;

private:
    QString m_strWait;
    QBasicTimer m_timer;
};
