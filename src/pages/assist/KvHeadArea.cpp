/*
 * Implements the head-area picker. A left-button drag draws a box in picker pixels; on release the
 * box is normalised and headAreaChanged is emitted. Painting shows the box with its edges in
 * percent. Static helpers convert between pixels and whole percent: pixel to percent divides by
 * 480 across or 270 down and rounds to nearest, and percent to pixel scales by kWidth or kHeight
 * and truncates.
 */
#include "pages/assist/KvHeadArea.h"

#include "app/VarnelApp.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <utility>

CKvHeadArea::CKvHeadArea(QWidget* parent) : CKvPicker(parent)
{
    setObjectName(QStringLiteral("KvHeadArea"));
    m_strHint = theApp.GetLangText(QStringLiteral("EVENT"), QStringLiteral("DRAGHEADAREA"),
                                   QStringLiteral("Left-click and drag to specify the head area."));
}

// Example: x = 100 gives 10000 / 480 = 20.83, and adding 0.5 then truncating yields 21.
int CKvHeadArea::PercentOfWidth(int x) { return static_cast<int>(static_cast<float>(x * 100) / 480.0f + 0.5f); }

int CKvHeadArea::PercentOfHeight(int y) { return static_cast<int>(static_cast<float>(y * 100) / 270.0f + 0.5f); }

int CKvHeadArea::WidthOfPercent(int percent) { return static_cast<int>(static_cast<double>(percent) * kWidth / 100); }

int CKvHeadArea::HeightOfPercent(int percent) { return static_cast<int>(static_cast<double>(percent) * kHeight / 100); }

void CKvHeadArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    // A press starts an empty box at the cursor; only the corner that moves set is clamped to the
    // picker.
    m_rcBox = {p.x(), p.y(), p.x(), p.y()};
    m_bDragging = true;
}

void CKvHeadArea::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bDragging)
        return;
    const QPoint p = event->position().toPoint();
    m_rcBox.right = std::clamp(p.x(), 0, kWidth);
    m_rcBox.bottom = std::clamp(p.y(), 0, kHeight);
    update();
}

void CKvHeadArea::mouseReleaseEvent(QMouseEvent* event)
{
    // The release point itself is not used; the box ends where the last move left it.
    if (event->button() != Qt::LeftButton)
        return;
    m_bDragging = false;
    update();
    PickerBox& b = m_rcBox;
    // Dragging up or left leaves the corners reversed; the swaps make left ≤ right and top ≤
    // bottom, which the subtraction in CanDetect relies on.
    if (b.right < b.left)
        std::swap(b.left, b.right);
    if (b.bottom < b.top)
        std::swap(b.top, b.bottom);
    // A box with no width or height becomes the default PickerBox, and the dialog is notified
    // either way.
    if (b.left == b.right || b.top == b.bottom)
        b = PickerBox{};
    emit headAreaChanged();
}

void CKvHeadArea::DrawContent(QPainter& painter)
{
    DrawBackground(painter);

    // During a drag the corners may still be reversed, so the drawn box is built from their
    // minimum and maximum.
    const int left = std::min(m_rcBox.left, m_rcBox.right);
    const int top = std::min(m_rcBox.top, m_rcBox.bottom);
    const int right = std::max(m_rcBox.left, m_rcBox.right);
    const int bottom = std::max(m_rcBox.top, m_rcBox.bottom);
    const int width = right - left;
    const int height = bottom - top;
    painter.fillRect(left, top, width, height, QColor(255, 0, 0, m_bDragging ? 30 : 100));
    if (width > 0 && height > 0) {
        painter.setPen(QPen(QColor(255, 0, 0, m_bDragging ? 180 : 255), 1));
        painter.setBrush(Qt::NoBrush);
        // Drawing one less than the size keeps the one-pixel outline inside the filled area.
        painter.drawRect(left, top, width - 1, height - 1);
    }

    DrawOutlinedText(painter, 477, 255,
                     CVarnelApp::FormatString("%d%%, %d%%, %d%%, %d%%", PercentOfWidth(left), PercentOfHeight(top),
                                              PercentOfWidth(right), PercentOfHeight(bottom)),
                     true);
    DrawHints(painter, m_strHint);
}
