#pragma once
// The ADAS calibration dialog: a picture from the front camera in a 480 x 270 picker, over which the user
// sets the bonnet line and the horizon (mode 0) or the pedestrian-warning area (mode 1).
//
// The ADAS page hands its values in through the public members before it runs the dialog, and on OK (the
// dialog's result QDialog::Accepted) takes the results back from them. The page's values are pixels of a
// 960 x 540 picture: the dialog halves them for the picker and doubles the picked values on OK. Cancel, the
// close box and a dialog ended otherwise leave the members as they were handed in.

#include "pages/assist/KvBonnetYPos.h"
#include "pages/assist/KvPCWArea.h"

#include <QDialog>

class QPushButton;

class CDlgSetEventAdasBonnetYPos : public QDialog {
    Q_OBJECT
public:
    enum Mode { BonnetHorizon = 0, PcwArea = 1 };

    explicit CDlgSetEventAdasBonnetYPos(int mode, QWidget* parent = nullptr);

    // The calibration picture both modes show, in the per-user folder.
    static QString PicturePath();

    // Hands the page's values to the mode's picker; runs once, when the dialog is first shown.
    void OnCreate();
    // Sets the title and the button texts.
    void OnInitDialog();
    void OnSelectImage();
    void OnClickedOk();

    int m_nMode = BonnetHorizon;

    // In: bonnet line (both modes) and horizon (mode 0), page pixels. Out on OK, mode 0: the picked ones.
    int m_nBonnetY = 0;
    int m_nHorizonY = 0;
    // In, mode 1: the area in picker pixels (left, top, right, bottom).
    PickerBox m_rcPcwBox{120, 27, 360, 202};
    // Out on OK, mode 1: the area's width and left edge, page pixels.
    int m_nPcwRoiWidth = 0;
    int m_nPcwRoiLeftX = 0;

    CKvBonnetYPos m_wndBonnetYPos;
    CKvPCWArea m_wndPcwArea;
    QPushButton* m_btnSelectImage = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The mode's picker.
    CKvPicker& Picker();

    bool m_bCreated = false;
};
