#pragma once
// The head-area dialog: the user chooses a picture from the driver camera, drags a box around the driver's
// head on it and may measure the camera's yaw and pitch from that picture (Detect Camera Position).
//
// The DSM page hands its head area (whole percent of the picture), yaw and pitch in through the public
// members before it runs the dialog, and on OK (the dialog's result QDialog::Accepted) takes them back.
// Cancel, the close box and a dialog ended otherwise hand nothing back.

#include "modules/FaceKitModule.h"
#include "pages/assist/KvHeadArea.h"

#include <QDialog>
#include <QFuture>

class QPushButton;

class CDlgSetEventDsmHeadArea : public QDialog {
    Q_OBJECT
public:
    explicit CDlgSetEventDsmHeadArea(QWidget* parent = nullptr);

    // The head-area picture in the per-user folder, which detection reads.
    static QString PicturePath();

    // Shows the stored picture and the head area in the picker; runs once, when the dialog is first shown.
    void OnCreate();
    // Sets the texts and enables Detect Camera Position and OK.
    void OnInitDialog();
    // After a drag in the picker: Detect Camera Position follows the box; OK stays as it was unless the box is
    // too small to detect in.
    void OnHeadAreaChanged();
    void OnSelectImage();
    void OnClickedOk();
    void OnDetectCameraPosition();

    // Whether the box is large enough to detect in: more than 36 x 27 picker pixels, over a picture.
    bool CanDetect() const;

    bool m_bPictureShown = false;
    CKvHeadArea m_wndHeadArea;
    QPushButton* m_btnSelectImage = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QPushButton* m_btnDetect = nullptr;

    // In, and out on OK: the head area in percent, the yaw and pitch in degrees.
    HeadAreaPercent m_HeadArea;
    int m_nYaw = 0;
    int m_nPitch = 0;
    // The head area the last detection ran with and the yaw and pitch it measured (those handed in until a
    // detection succeeds); OK hands the picker's box and these angles out.
    HeadAreaPercent m_DetectedArea;
    int m_nDetectedYaw = 0;
    int m_nDetectedPitch = 0;

    // How detection finds the face (the face model's folder).
    CameraPositionOptions m_detectOptions;
    // The face-analysis module and the face model detection needs, loading from OnInitDialog on.
    QFuture<bool> m_faceKitLoad;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The picker's box in percent.
    HeadAreaPercent BoxPercent() const;
    // Waits behind the please-wait box while the face-analysis module and the face model load; false when
    // the user closed the box first.
    bool WaitForFaceKit();

    bool m_bCreated = false;
};
