/*
 * Implements the bonnet-line and horizon picker. A left-button press or drag moves the bonnet row
 * and a right-button press or drag moves the horizon row, each kept within its class limits, and
 * every change repaints. Flags set on press and cleared on release of the same button decide which
 * row a move drags, so both rows can move at once. Painting shades the picture below the bonnet
 * line and a band around the horizon, and labels each with its row doubled.
 */
#include "pages/assist/KvBonnetYPos.h"

#include "app/VarnelApp.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

CKvBonnetYPos::CKvBonnetYPos(QWidget* parent) : CKvPicker(parent)
{
    setObjectName(QStringLiteral("KvBonnetYPos"));
    const QString event = QStringLiteral("EVENT");
    m_strBonnetHint = theApp.GetLangText(event, QStringLiteral("CLICKBONNETAREA"),
                                         QStringLiteral("Set the bonnet position by left click or left click drag."));
    m_strHorizonHint = theApp.GetLangText(event, QStringLiteral("CLICKHORILANE"),
                                          QStringLiteral("Set the Horizon by right click or right click drag."));
    m_strBonnetName = theApp.GetLangText(event, QStringLiteral("BONNET"), QStringLiteral("Bonnet"));
    m_strHorizonName = theApp.GetLangText(event, QStringLiteral("HORIZON"), QStringLiteral("Horizon"));
}

void CKvBonnetYPos::mousePressEvent(QMouseEvent* event)
{
    const int y = event->position().toPoint().y();
    if (event->button() == Qt::LeftButton) {
        m_bDragBonnet = true;
        // A press only raises the row to kBonnetMin; the move and release handlers also cap it at
        // kBonnetMax.
        m_nBonnetY = std::max(y, kBonnetMin);
    } else if (event->button() == Qt::RightButton) {
        m_bDragHorizon = true;
        m_nHorizonY = std::clamp(y, kHorizonMin, kHorizonMax);
    } else {
        // Other buttons neither start a drag nor repaint.
        return;
    }
    update();
}

void CKvBonnetYPos::mouseMoveEvent(QMouseEvent* event)
{
    const int y = event->position().toPoint().y();
    if (m_bDragBonnet)
        m_nBonnetY = std::clamp(y, kBonnetMin, kBonnetMax);
    if (m_bDragHorizon)
        m_nHorizonY = std::clamp(y, kHorizonMin, kHorizonMax);
    if (m_bDragBonnet || m_bDragHorizon)
        update();
}

void CKvBonnetYPos::mouseReleaseEvent(QMouseEvent* event)
{
    const int y = event->position().toPoint().y();
    if (event->button() == Qt::LeftButton) {
        m_bDragBonnet = false;
        m_nBonnetY = std::clamp(y, kBonnetMin, kBonnetMax);
    } else if (event->button() == Qt::RightButton) {
        m_bDragHorizon = false;
        m_nHorizonY = std::clamp(y, kHorizonMin, kHorizonMax);
    } else {
        return;
    }
    update();
}

void CKvBonnetYPos::DrawContent(QPainter& painter)
{
    DrawBackground(painter);

    // The bonnet area from the bonnet line down; while it is dragged, the line itself stands out.
    QColor red(255, 0, 0, 100);
    // While dragging, the line row is filled at alpha 100 and then covered again by the area fill
    // at alpha 50, so that row ends up darker than the rest.
    if (m_bDragBonnet) {
        painter.fillRect(0, m_nBonnetY, kWidth, 1, red);
        red.setAlpha(50);
    }
    // Filling kHeight rows from the bonnet line always reaches the picker's bottom edge.
    painter.fillRect(0, m_nBonnetY, kWidth, kHeight, red);

    // The horizon as a band five rows high.
    QColor blue(0, 0, 255, 100);
    if (m_bDragHorizon) {
        painter.fillRect(0, m_nHorizonY, kWidth, 1, blue);
        blue.setAlpha(50);
    }
    // The band covers rows y-2 to y+2; a horizon at 68 shades rows 66 to 70.
    painter.fillRect(0, m_nHorizonY - 2, kWidth, 5, blue);

    DrawHints(painter, m_strBonnetHint, m_strHorizonHint);
    // Labels sit 15 rows above the bonnet line (17 for the horizon) and show the row doubled, so
    // the default bonnet row 270 reads as 540.
    DrawOutlinedText(painter, 3, m_nBonnetY - 15, CVarnelApp::FormatString("%d - %s", m_nBonnetY * 2, m_strBonnetName));
    DrawOutlinedText(painter, 477, m_nBonnetY - 15,
                     CVarnelApp::FormatString("%s - %d", m_strBonnetName, m_nBonnetY * 2), true);
    DrawOutlinedText(painter, 3, m_nHorizonY - 17,
                     CVarnelApp::FormatString("%d - %s", m_nHorizonY * 2, m_strHorizonName));
    DrawOutlinedText(painter, 476, m_nHorizonY - 17,
                     CVarnelApp::FormatString("%s - %d", m_strHorizonName, m_nHorizonY * 2), true);
}
