#pragma once
// The "Network" page: mobile data and Wi-Fi (station or access point), and the voice-call numbers.
// Its keys live in section 3G/LTE. Its Enable is the recorder's networking switch: it gates this page, the
// server-upload pages (through the main page's hidden Enable) and, with the service page's button
// functions, the voice-call numbers. A Wi-Fi password of 1 to 7 characters keeps the main Save button
// disabled.

#include "app/PageHelpers.h"

#include <array>

class CKvEdit;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class CDlgSetNetwork : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetNetwork(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;
    // Applies Enable to this page and to the pages that depend on it.
    void UpdateControls() override;

    // Enables the two voice-call number edits from Enable and the service page's button functions.
    void UpdateVoiceCall();

    // For the sibling pages and the Save command.
    bool IsNetworkEnabled() const;
    bool IsApMode() const;
    // The Save command's access-point step: the two Wi-Fi edits become the access-point pair; returns its
    // password.
    QString TakeApCredentials();

    // Station layout (slot row shown) or access-point layout (slot row hidden, rows lifted).
    void SetWifiModeLayout(bool show);

    // The stored networks: elements 0 to 9 are the station slots "1" to "10", element 10 the access point.
    struct WifiCredential {
        QString ssid;
        QString password;
    };
    static constexpr int kApElement = 10;

    int m_nRowPos = 1;    // 1 station layout, -1 access-point layout
    int m_nWifiSlot = 0;  // the station slot shown in the station layout
    std::array<WifiCredential, 11> m_WifiCred;

    QCheckBox* m_chkEnable = nullptr;

    // 3G/LTE
    QGroupBox* m_grp3gLte = nullptr;
    QLabel* m_lblDialNo = nullptr;
    QLineEdit* m_edtDialNo = nullptr;
    QLabel* m_lblApn = nullptr;
    QLineEdit* m_edtApn = nullptr;
    QLabel* m_lblUserId = nullptr;
    QLineEdit* m_edtUserId = nullptr;
    QLabel* m_lblMobilePassword = nullptr;
    QLineEdit* m_edtMobilePassword = nullptr;
    QLabel* m_lblDongleType = nullptr;     // hidden, unused
    QComboBox* m_cboDongleType = nullptr;  // hidden, unused

    // Wi-Fi
    QGroupBox* m_grpWifi = nullptr;
    QRadioButton* m_rdoStaMode = nullptr;
    QRadioButton* m_rdoApMode = nullptr;
    QLabel* m_lblWifiSlot = nullptr;
    QComboBox* m_cboWifiSlot = nullptr;
    QLabel* m_lblSsid = nullptr;
    CKvEdit* m_edtSsid = nullptr;  // at most 32 bytes of UTF-8 typed
    QLabel* m_lblWifiPassword = nullptr;
    CKvEdit* m_edtWifiPassword = nullptr;  // at most 63 characters typed
    QLabel* m_lblLeast8Digits = nullptr;
    // Names the networks whose password is too short (shown only while there are some).
    QLabel* m_lblShortPassword = nullptr;

    // Voice call
    QGroupBox* m_grpVoiceCall = nullptr;
    QLabel* m_lblCallNumber = nullptr;
    CKvEdit* m_edtCallNumber = nullptr;
    QLabel* m_lblAcceptNumber = nullptr;
    CKvEdit* m_edtAcceptNumber = nullptr;

private:
    void BuildMobileGroup();
    void BuildWifiGroup();
    void BuildVoiceCallGroup();
    void InitControls();

    // The element the Wi-Fi edits show: the slot in the station layout, the access point in the other.
    int ShownElement() const;
    void StoreShown();
    void ShowElement(int element);
    // The elements whose password has 1 to 7 characters (the shown one as typed).
    QList<int> ShortPasswords() const;
    // The password-length rule: the slot list follows the shown password, Save follows every password.
    void ApplyPasswordRule();

    void OnBnClickedEnable();
    void OnBnClickedStaMode();
    void OnBnClickedApMode();
    void OnCbnSelchangeWifiSlot();
    void OnEnChangeWifiPassword();
};
