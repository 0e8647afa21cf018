#pragma once
// The DSM page's seat diagram: three seats side by side (left, right, centre), the driver's seat drawn as
// chosen. Its six tiles are drawn once into one strip, 64 x 59 pixels each, in the order of Tile.

#include <QImage>
#include <QList>
#include <QWidget>

class CSeatDiagram : public QWidget {
    Q_OBJECT
public:
    enum Tile { LeftChosen, LeftNotChosen, RightChosen, RightNotChosen, CenterChosen, CenterNotChosen };

    static constexpr int kTileWidth = 64;
    static constexpr int kTileHeight = 59;
    // Left edges of the left, right and centre slots.
    static constexpr int kSlotX[3] = {0, 114, 228};

    explicit CSeatDiagram(QWidget* parent = nullptr);

    // The six tiles side by side (384 x 59).
    static const QImage& TileStrip();

    // Shows `tiles` in the left, right and centre slots; an empty list shows nothing.
    void SetTiles(const QList<Tile>& tiles);
    const QList<Tile>& Tiles() const { return m_tiles; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Tile> m_tiles;
};
