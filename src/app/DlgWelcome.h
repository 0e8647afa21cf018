#pragma once
// The splash window shown while the main window builds its pages: a picture with the tool's title and
// version, the current loading step and a bar that grows with each step.

#include <QDialog>
#include <QWidget>

class CWndWelcomePane : public QWidget {
    Q_OBJECT
public:
    explicit CWndWelcomePane(QWidget* parent = nullptr);

    // The text of a loading step (empty for an unknown step); the first names the tool by `title`.
    static QString StepText(int step, const QString& title = QStringLiteral("Configuration Tool"));
    // Paints the pane: background with the title, version, step text and bar.
    void DrawPane(QPainter& painter) const;

    int m_nStep = 0;
    QString m_strVersion;
    QString m_strTitle = QStringLiteral("Configuration Tool");  // the tool's title in its edition

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CDlgWelcome : public QDialog {
    Q_OBJECT
public:
    explicit CDlgWelcome(QWidget* parent = nullptr);

    // Shows the step at once, without waiting for the event loop. The first time after the window is shown
    // it waits (at most kExposeWaitMs) until the window system has put the window on the screen.
    void SetStep(int step);

    // Gives the window system's window back once the main window is up; the object stays until the main
    // window goes.
    void Release();

    static constexpr int kExposeWaitMs = 1000;

    CWndWelcomePane m_pane;
};
