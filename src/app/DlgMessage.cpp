/*
 * Drives the please-wait box: every showing resets the title, wait text and dot count and starts a
 * one-second timer whose ticks append up to four full stops; done stops it.
 */
#include "app/DlgMessage.h"

#include "app/VarnelApp.h"

#include <QLabel>
#include <QTimerEvent>
#include <QVBoxLayout>

CDlgMessage::CDlgMessage(int mode, QWidget* parent) : QDialog(parent), m_nMode(mode)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    m_lblText = new QLabel(this);
    m_lblText->setMinimumWidth(200);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 14, 30, 14);
    layout->addWidget(m_lblText);
}

void CDlgMessage::OnInitDialog()
{
    setWindowTitle(m_nMode == 0 ? QString() : theApp.GetLangText("FORMAT", "INITSDCARD", "Initialize SD Card"));
    m_strWait = theApp.GetLangText("FORMAT", "PLEASEWAIT", "Please wait a moment");
    m_lblText->setText(m_strWait);
    m_nDots = 0;
    m_timer.start(1000, this);
}

void CDlgMessage::OnTimer()
{
    // The first tick, a second after showing, adds no dots; the count then runs 1, 2, 3, 4 and
    // back to 0.
    m_lblText->setText(m_strWait + QString(m_nDots, QLatin1Char('.')));
    m_nDots = m_nDots >= 4 ? 0 : m_nDots + 1;
}

void CDlgMessage::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void CDlgMessage::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId())
        OnTimer();
    else
        QDialog::timerEvent(event);
}

void CDlgMessage::done(int result)
{
    // Stopping here means no tick updates a closed box; the next showEvent starts the timer again.
    m_timer.stop();
    QDialog::done(result);
}
