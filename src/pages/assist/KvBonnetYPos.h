#pragma once
// The bonnet-line and horizon picker: the left mouse button sets the bonnet line (the row from which the
// vehicle's own bonnet fills the picture downwards), the right one the horizon. Rows are picker pixels; the
// labels show them doubled, as pixels of the 960 x 540 picture the recorder uses.

#include "pages/assist/KvPicker.h"

class CKvBonnetYPos : public CKvPicker {
    Q_OBJECT
public:
    static constexpr int kBonnetMin = 181;
    static constexpr int kBonnetMax = 270;
    static constexpr int kHorizonMin = 68;
    static constexpr int kHorizonMax = 162;

    explicit CKvBonnetYPos(QWidget* parent = nullptr);

    int m_nBonnetY = 270;
    int m_nHorizonY = 68;
    bool m_bDragBonnet = false;
    bool m_bDragHorizon = false;

protected:
    void DrawContent(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_strBonnetHint;
    QString m_strHorizonHint;
    QString m_strBonnetName;
    QString m_strHorizonName;
};
