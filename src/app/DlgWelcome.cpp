#include "app/DlgWelcome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QThread>
#include <QWindow>

namespace {
constexpr int kPaneWidth = 340;
constexpr int kPaneHeight = 190;
}  // namespace

CWndWelcomePane::CWndWelcomePane(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kPaneWidth, kPaneHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QString CWndWelcomePane::StepText(int step, const QString& title)
{
    if (step == 0)
        return QStringLiteral("Starting %1.....").arg(title);
    // Steps 1 to 8.
    static const char* const texts[] = {
        "Device Component Loading.....",
        "Record Component Loading.....",
        "Event Component Loading.....",
        "System Component Loading.....",
        "Network Component Loading.....",
        "VXL5 Component Loading.....",
        "Default Setting Value Calling.....",
        "Opening Program.....",
    };
    return (step >= 1 && step <= 8) ? QString::fromLatin1(texts[step - 1]) : QString();
}

void CWndWelcomePane::DrawPane(QPainter& painter) const
{
    // Background picture: a dark slate gradient with a title band.
    QLinearGradient bg(0, 0, 0, kPaneHeight);
    bg.setColorAt(0.0, QColor(46, 58, 74));
    bg.setColorAt(1.0, QColor(18, 24, 32));
    painter.fillRect(0, 0, kPaneWidth, kPaneHeight, bg);
    const QRect band(20, 40, kPaneWidth - 40, 40);
    QFont title = painter.font();
    title.setBold(true);
    // The largest size up to 16 points at which the title fits the band.
    for (int points = 16; points >= 8; --points) {
        title.setPointSize(points);
        if (QFontMetrics(title).horizontalAdvance(m_strTitle) <= band.width())
            break;
    }
    painter.setFont(title);
    painter.setPen(QColor(200, 210, 225));
    painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, m_strTitle);
    painter.setFont(QFont());

    // Version, right-aligned at x 320 on the baseline y 118.
    painter.setPen(QColor(140, 140, 140));
    const int versionWidth = painter.fontMetrics().horizontalAdvance(m_strVersion);
    painter.drawText(320 - versionWidth, 118, m_strVersion);

    // Step text at x 20, y 150.
    painter.setPen(QColor(222, 222, 222));
    painter.drawText(20, 150, StepText(m_nStep, m_strTitle));

    // Bar: x 20 up to 50 + 30 * step, one pixel high at y 175.
    const int right = 50 + 30 * m_nStep;
    if (right > 20)
        painter.fillRect(QRect(QPoint(20, 175), QPoint(right - 1, 175)), QColor(222, 222, 222));
}

void CWndWelcomePane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawPane(painter);
}

CDlgWelcome::CDlgWelcome(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_pane(this)
{
    setFixedSize(kPaneWidth, kPaneHeight);
    m_pane.move(0, 0);
}

void CDlgWelcome::SetStep(int step)
{
    m_pane.m_nStep = step;
    // A window manager maps the window some time after show(); what is painted before that never reaches the
    // screen, and the start-up work between the steps leaves the event loop no time for a later paint.
    if (QWindow* window = isVisible() ? windowHandle() : nullptr) {
        QElapsedTimer waited;
        waited.start();
        while (!window->isExposed() && waited.elapsed() < kExposeWaitMs) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (!window->isExposed())
                QThread::msleep(5);
        }
    }
    m_pane.repaint();
    // Let the window system put the new picture on the screen before the next step's work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CDlgWelcome::Release()
{
    hide();
    destroy();
}
