#pragma once
// The pedestrian-warning area picker: a box whose left and right edges can be dragged and which can be
// moved sideways, over a white veil on the bonnet area. Its top and bottom are set by the dialog and never
// change here. Coordinates are picker pixels; the labels show the bonnet line doubled, as pixels of the
// 960 x 540 picture the recorder uses.

#include "pages/assist/KvPicker.h"

class CKvPCWArea : public CKvPicker {
    Q_OBJECT
public:
    static constexpr int kLeftMin = 30;
    static constexpr int kRightMax = 450;
    static constexpr int kWidthMin = 240;
    static constexpr int kWidthMax = 307;
    static constexpr int kEdgeReach = 4;  // how far from an edge the edge can be grabbed

    // What a drag moves.
    enum HitMode { HitNone = 0, HitBox = 1, HitLeft = 2, HitRight = 4 };

    explicit CKvPCWArea(QWidget* parent = nullptr);

    int m_nBonnetY = 270;
    PickerBox m_rcBox{120, 27, 360, 202};
    int m_nDragStartLeft = 0;
    int m_nDragStartRight = 0;
    int m_nDragStartX = 0;
    int m_nHitMode = HitNone;
    bool m_bDragging = false;

protected:
    void DrawContent(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Chooses the hit mode and the cursor for the mouse at (x, y).
    void HitTest(int x, int y);
    // Moves the edge or the box the hit mode names to the mouse's x.
    void Drag(int x);

    QString m_strSizeHint;
    QString m_strPositionHint;
    QString m_strBonnetName;
};
