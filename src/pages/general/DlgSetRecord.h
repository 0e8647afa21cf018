#pragma once
// The "Record" page: resolution, frame rate and quality per channel, the record mode with the split of the
// card between continuous and event recording, event pre- and post-recording, audio and parking mode, the
// automatic removal of old recordings and driving data, and the settings file's encryption number. A small
// calculator estimates the hours of recording that fit on a card. Its keys live in section RECORD.
// A channel whose camera is off on the device page cannot be edited here and records at 0 frames.

#include "app/PageHelpers.h"

class CKvEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

class CDlgSetRecord : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetRecord(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;

    // For the sibling pages and the Save command: the record mode's stored value, whether it records events
    // ("Event" or "Continuous+Event"), and the text of the encryption-number edit.
    int RecordMode() const;
    bool RecordsEvents() const;
    QString EncryptionText() const;

    // Enables each channel's lists from the device page's camera checks and refills the frame rates.
    void UpdateChannels();
    // Refills both frame-rate lists with each channel's stored rate; a channel whose camera is off gets 0.
    void FillFpsCombos();
    // The ratio slider needs "Continuous+Event", parking mode needs "Continuous".
    void UpdateRecordModeControls();
    // "By Panic" needs "Audio" and a record mode with continuous recording.
    void UpdateByPanic();
    // Shows the two shares of the ratio slider.
    void UpdateRatioText();
    // Refills a removal row's hours list for a removal time of `totalHours`: without whole days the list
    // starts at 2 hours, so the shortest removal time is 2 hours. The chosen hours stay where they can.
    void FillHoursCombo(QComboBox* hours, int totalHours);

    // One row of the channel group.
    struct ChannelCombos {
        QComboBox* m_cboResolution = nullptr;
        QComboBox* m_cboFps = nullptr;
        QComboBox* m_cboQuality = nullptr;
    };

    // Channel
    QGroupBox* m_grpChannel = nullptr;
    QLabel* m_lblResolution = nullptr;
    QLabel* m_lblFps = nullptr;
    QLabel* m_lblQuality = nullptr;
    ChannelCombos m_channels[2];
    // The frame rate each channel's list selects when it is refilled.
    int m_nStoredFps[2] = {0, 0};

    // Data usage
    QGroupBox* m_grpDataUsage = nullptr;
    QLabel* m_lblDiskSize = nullptr;
    QComboBox* m_cboCardSize = nullptr;
    QLabel* m_lblEstimate = nullptr;
    QPushButton* m_btnCalculate = nullptr;

    // Video data
    QGroupBox* m_grpVideo = nullptr;
    QLabel* m_lblRecordMode = nullptr;
    QComboBox* m_cboRecordMode = nullptr;
    QLabel* m_lblContinuous = nullptr;
    QLabel* m_lblEvent = nullptr;
    QSlider* m_sldRatio = nullptr;  // continuous share in tenths, 3 to 7
    QLineEdit* m_edtContinuousShare = nullptr;
    QLineEdit* m_edtEventShare = nullptr;
    QLabel* m_lblPre = nullptr;
    QComboBox* m_cboPreRecord = nullptr;
    QLabel* m_lblPost = nullptr;
    QComboBox* m_cboPostRecord = nullptr;
    QCheckBox* m_chkParkingMode = nullptr;
    QCheckBox* m_chkAudio = nullptr;
    QCheckBox* m_chkByPanic = nullptr;
    QLabel* m_lblEncryption = nullptr;
    CKvEdit* m_edtEncryption = nullptr;
    QCheckBox* m_chkAutoRemove = nullptr;
    QComboBox* m_cboRemoveDays = nullptr;
    QComboBox* m_cboRemoveHours = nullptr;

    // Driving data
    QGroupBox* m_grpDriving = nullptr;
    QCheckBox* m_chkDrivingAutoRemove = nullptr;
    QComboBox* m_cboDrivingRemoveDays = nullptr;
    QComboBox* m_cboDrivingRemoveHours = nullptr;

private:
    void InitCombos();
    bool HasByPanic() const;  // editions with the "By Panic" check
    void BuildChannelGroup();
    void BuildDataUsageGroup();
    void BuildVideoGroup();
    void BuildDrivingGroup();
    void LoadRemoval(int totalHours, QCheckBox* check, QComboBox* days, QComboBox* hours);

    void OnCbnSelchangeResolution();
    void OnCbnSelchangeFps1();
    void OnCbnSelchangeFps2();
    void OnCbnSelchangeRecordMode();
    void OnCbnSelchangeRemoveDays();
    void OnCbnSelchangeDrivingRemoveDays();
    void OnBnClickedCalculate();
    void OnBnClickedAutoRemove();
    void OnBnClickedDrivingAutoRemove();
    void OnBnClickedRecordAudio();
};
