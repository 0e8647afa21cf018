#pragma once
// The "Geofence" page of the Event tab: the geofence event (use, in or out, record and mask channels, sound,
// audio mask) in section EVENT, and the zones the recorder watches in section GEOFENCE. The zones live in
// two parallel lists, edited on a map in the map dialog that "Zone Selection" opens.

#include "app/PageHelpers.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QPushButton;

class CDlgSetEventGeofence : public CKvPage {
    Q_OBJECT
public:
    explicit CDlgSetEventGeofence(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void LoadSettings(const QString& path) override;
    void SaveSettings(const QString& path) override;
    // Record channels need an event record mode and their camera, Sound needs the speaker volume; every
    // other control needs Use. Then both server-upload pages follow.
    void UpdateControls() override;
    // The service page's speaker volume allows sound (Sound still needs Use).
    void AllowSound(bool allowed) override;

    // For the server-upload trigger page.
    bool IsUseChecked() const;

    // Runs the map dialog on the zone lists; its changes stand when it closes.
    void OnZoneSelection();

    // The zones, in order: titles and point texts, parallel.
    QStringList ZoneTitles;
    QStringList ZonePoints;
    // The map dialog (of the map module) while it runs, else null.
    QDialog* m_pMapDlg = nullptr;

    QGroupBox* m_grpGeofence = nullptr;
    QLabel* m_lblUse = nullptr;
    QCheckBox* m_chkUse = nullptr;
    QLabel* m_lblType = nullptr;
    QComboBox* m_cboType = nullptr;
    QLabel* m_lblRecCh = nullptr;
    QCheckBox* m_chkRecCh1 = nullptr;
    QCheckBox* m_chkRecCh2 = nullptr;
    QLabel* m_lblSpeaker = nullptr;
    QCheckBox* m_chkSound = nullptr;
    QLabel* m_lblMaskCh = nullptr;
    QCheckBox* m_chkMaskCh1 = nullptr;
    QCheckBox* m_chkMaskCh2 = nullptr;
    QLabel* m_lblMaskAudio = nullptr;
    QCheckBox* m_chkMaskAudio = nullptr;
    QPushButton* m_btnZoneSelect = nullptr;

private:
    void FillLists();
    void LoadZones(const QString& path);
    void SaveZones(const QString& path) const;
    void OnUseClicked();
};
