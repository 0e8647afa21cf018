/*
 * Lets the user set the pedestrian-warning box's sideways position and width with the mouse. Moves
 * with no button held run HitTest, which picks the edge or the inside under the cursor and sets
 * the cursor. A left press records the box and the mouse's x, and later moves run Drag against
 * that record until the release. DrawContent paints the box, the bonnet veil and the labels from
 * m_rcBox and m_nBonnetY.
 */
#include "pages/assist/KvPCWArea.h"

#include "app/VarnelApp.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

CKvPCWArea::CKvPCWArea(QWidget* parent) : CKvPicker(parent)
{
    setObjectName(QStringLiteral("KvPCWArea"));
    // Mouse tracking delivers moves with no button held, so the hit mode and the cursor follow the
    // mouse before any press.
    setMouseTracking(true);
    const QString event = QStringLiteral("EVENT");
    m_strSizeHint = theApp.GetLangText(event, QStringLiteral("DRAGLINESIZE"),
                                       QStringLiteral("Drag the left/right line to set the size."));
    m_strPositionHint = theApp.GetLangText(event, QStringLiteral("DRAGBOXPOS"),
                                           QStringLiteral("Drag the inside of the square to set the position."));
    m_strBonnetName = theApp.GetLangText(event, QStringLiteral("BONNET"), QStringLiteral("Bonnet"));
}

void CKvPCWArea::HitTest(int x, int y)
{
    const PickerBox& b = m_rcBox;
    // Edges can be grabbed over the box's full height, bottom included; the inside test below
    // leaves out the right and bottom ends.
    const bool level = b.top <= y && y <= b.bottom;
    // The left edge is tested first, so it wins wherever both edge zones would meet.
    if (level && std::abs(x - b.left) <= kEdgeReach)
        m_nHitMode = HitLeft;
    else if (level && std::abs(x - b.right) <= kEdgeReach)
        m_nHitMode = HitRight;
    else if (b.left <= x && x < b.right && b.top <= y && y < b.bottom)
        m_nHitMode = HitBox;
    else
        m_nHitMode = HitNone;
}

void CKvPCWArea::Drag(int x)
{
    PickerBox& b = m_rcBox;
    switch (m_nHitMode) {
    case HitLeft:
        // Example: right 360, mouse at x 20: left becomes 30, the width 330 exceeds 307, so left
        // becomes 53.
        b.left = std::max(x, kLeftMin);
        // The width is kept within kWidthMin..kWidthMax by moving only the dragged edge; the other
        // edge stays where it is.
        if (b.right - b.left > kWidthMax)
            b.left = b.right - kWidthMax;
        else if (b.right - b.left < kWidthMin)
            b.left = b.right - kWidthMin;
        break;
    case HitRight:
        b.right = std::min(x, kRightMax);
        if (b.right - b.left > kWidthMax)
            b.right = b.left + kWidthMax;
        else if (b.right - b.left < kWidthMin)
            b.right = b.left + kWidthMin;
        break;
    case HitBox: {
        // The shift is measured from the box and mouse at the press, not from the last move.
        const int d = x - m_nDragStartX;
        b.left = m_nDragStartLeft + d;
        b.right = m_nDragStartRight + d;
        // Clamping keeps the width from the press: box 120..360, press at x 200, mouse at x 50
        // gives d -150 and left -30, so left becomes 30 and right 270.
        if (b.left < kLeftMin) {
            b.left = kLeftMin;
            b.right = m_nDragStartRight - m_nDragStartLeft + kLeftMin;
        } else if (b.right > kRightMax) {
            b.right = kRightMax;
            b.left = m_nDragStartLeft - m_nDragStartRight + kRightMax;
        }
        break;
    }
    default:
        break;
    }
}

void CKvPCWArea::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (!m_bDragging) {
        HitTest(p.x(), p.y());
    } else {
        // While the button is held, the mode chosen before the press is kept; with HitNone nothing
        // moves and no repaint is asked for.
        Drag(p.x());
        if (m_nHitMode != HitNone)
            update();
    }
    switch (m_nHitMode) {
    case HitLeft:
    case HitRight:
        setCursor(Qt::SizeHorCursor);
        break;
    case HitBox:
        setCursor(Qt::SizeAllCursor);
        break;
    default:
        setCursor(Qt::ArrowCursor);
        break;
    }
}

void CKvPCWArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The hit mode stays the one the last move chose.
    m_nDragStartLeft = m_rcBox.left;
    m_nDragStartRight = m_rcBox.right;
    m_nDragStartX = event->position().toPoint().x();
    m_bDragging = true;
}

void CKvPCWArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Clearing the flag and repainting brings back the stronger colours DrawContent uses outside a
    // drag.
    m_bDragging = false;
    update();
}

void CKvPCWArea::DrawContent(QPainter& painter)
{
    DrawBackground(painter);
    // The veil runs from the bonnet line down; its height reaches past the window's bottom and is
    // clipped there.
    painter.fillRect(0, m_nBonnetY, kWidth, kHeight, QColor(255, 255, 255, 150));

    const PickerBox& b = m_rcBox;
    // A lighter box while dragging lets the picture under it show through.
    const int fillAlpha = m_bDragging ? 30 : 100;
    const int penAlpha = m_bDragging ? 180 : 255;
    painter.fillRect(b.left, b.top, b.right - b.left, b.bottom - b.top, QColor(255, 0, 0, fillAlpha));
    if (b.right - b.left > 0 && b.bottom - b.top > 0) {
        painter.setPen(QPen(QColor(255, 0, 0, penAlpha), 1));
        painter.setBrush(Qt::NoBrush);
        // The outline is one pixel smaller, so its right and bottom lines fall on the box's last
        // pixels, since right and bottom are the ends.
        painter.drawRect(b.left, b.top, b.right - b.left - 1, b.bottom - b.top - 1);
    }

    DrawHints(painter, m_strSizeHint, m_strPositionHint);
    // Both labels sit 15 pixels above the bonnet line, one anchored at x 3 and one right-anchored
    // at x 477; the value is doubled, so the default 270 shows as 540.
    DrawOutlinedText(painter, 3, m_nBonnetY - 15, CVarnelApp::FormatString("%d - %s", m_nBonnetY * 2, m_strBonnetName));
    DrawOutlinedText(painter, 477, m_nBonnetY - 15,
                     CVarnelApp::FormatString("%s - %d", m_strBonnetName, m_nBonnetY * 2), true);
}
