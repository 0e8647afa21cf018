/*
 * Draws three seat tiles side by side from one shared strip. BuildStrip paints the six tiles once,
 * with the even-numbered ones (the chosen seats) in blue and with a steering wheel. TileStrip
 * keeps that strip in a function-local static. paintEvent copies each slot's tile out of the strip
 * at its Tile value times kTileWidth.
 */
#include "pages/assist/SeatDiagram.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// One seat seen from above, the driving direction up: a cushion with a backrest, and for the chosen seat
// the steering wheel in front of it.
void DrawTile(QPainter& p, int x, bool chosen)
{
    const int w = CSeatDiagram::kTileWidth;
    const int h = CSeatDiagram::kTileHeight;
    p.save();
    // Each tile is drawn in its own coordinates and shifted to its place in the strip; save and
    // restore undo the shift and the render hint.
    p.translate(x, 0);
    p.setRenderHint(QPainter::Antialiasing);

    p.fillRect(QRect(0, 0, w, h), QColor(0xf2, 0xf2, 0xf2));
    p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 4, 4);

    const QColor fill = chosen ? QColor(0x2a, 0x78, 0xd6) : QColor(0xd4, 0xd4, 0xd4);
    const QColor edge = chosen ? QColor(0x12, 0x47, 0x8a) : QColor(0x9a, 0x9a, 0x9a);
    p.setPen(QPen(edge, 1.5));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(18, 26, 28, 20), 5, 5);  // cushion
    p.drawRoundedRect(QRectF(16, 46, 32, 8), 3, 3);   // backrest

    if (chosen) {
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(22, 5, 20, 14));
        p.drawLine(QPointF(32, 12), QPointF(32, 19));
    }
    p.restore();
}

QImage BuildStrip()
{
    // 6 x 64 = 384 pixels wide.
    QImage strip(6 * CSeatDiagram::kTileWidth, CSeatDiagram::kTileHeight, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    for (int tile = 0; tile < 6; ++tile)
        DrawTile(p, tile * CSeatDiagram::kTileWidth, tile % 2 == 0);
    return strip;
}

}  // namespace

CSeatDiagram::CSeatDiagram(QWidget* parent) : QWidget(parent) { setFixedSize(sizeHint()); }

const QImage& CSeatDiagram::TileStrip()
{
    // Built on first use and shared by every diagram.
    static const QImage strip = BuildStrip();
    return strip;
}

void CSeatDiagram::SetTiles(const QList<Tile>& tiles)
{
    // Any list that does not hold exactly three tiles clears the diagram.
    m_tiles = tiles.size() == 3 ? tiles : QList<Tile>();
    update();
}

// The centre slot's left edge plus one tile: 228 + 64 = 292 by 59 pixels.
QSize CSeatDiagram::sizeHint() const { return QSize(kSlotX[2] + kTileWidth, kTileHeight); }

void CSeatDiagram::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter p(this);
    for (int slot = 0; slot < m_tiles.size(); ++slot)
        p.drawImage(QPoint(kSlotX[slot], 0), TileStrip(),
                    QRect(int(m_tiles[slot]) * kTileWidth, 0, kTileWidth, kTileHeight));
}
