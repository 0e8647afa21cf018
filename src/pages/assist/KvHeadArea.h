#pragma once
// The head-area picker: the user drags a box around the driver's head with the left mouse button. The box
// is kept in picker pixels; its label shows it in percent of the picture.

#include "pages/assist/KvPicker.h"

class CKvHeadArea : public CKvPicker {
    Q_OBJECT
public:
    explicit CKvHeadArea(QWidget* parent = nullptr);

    // Picker pixels to whole percent of the picture's width or height (single precision, rounded half up).
    static int PercentOfWidth(int x);
    static int PercentOfHeight(int y);
    // Whole percent to picker pixels (truncated).
    static int WidthOfPercent(int percent);
    static int HeightOfPercent(int percent);

    // While a drag runs, (left, top) is where it began and (right, bottom) the moving corner; after it the
    // box is normalised, or all 0 when it has no area.
    PickerBox m_rcBox;
    bool m_bDragging = false;

signals:
    // The left button was released over the picker: the box may be new.
    void headAreaChanged();

protected:
    void DrawContent(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_strHint;
};
