/*
 * Runs the Geofence page, which keeps the event's settings in section EVENT and the zones in
 * section GEOFENCE. LoadSettings reads both sections into the controls and into the parallel
 * ZoneTitles and ZonePoints lists, and then calls UpdateControls. SaveSettings writes EVENT and
 * then rewrites GEOFENCE from the lists. OnZoneSelection hands the addresses of both lists to the
 * map module's dialog. UpdateControls gates every control on the Use check and on other pages'
 * state, and then refreshes the server-upload pages.
 */
#include "pages/event/DlgSetEventGeofence.h"

#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "modules/MapModule.h"
#include "pages/PageRegistry.h"
#include "platform/TextCodePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Keys of section EVENT, in the order the page writes them.
constexpr IntKey kGeofenceEnable{"GEOFENCE_ENABLE", 0};
constexpr IntKey kGeofenceType{"GEOFENCE_TYPE", 0};
constexpr IntKey kGeofenceRecCh{"GEOFENCE_RECCH", 0};
constexpr IntKey kGeofenceMaskCh{"GEOFENCE_MASKCH", 0};
constexpr IntKey kGeofenceSound{"GEOFENCE_SOUND", 0};
constexpr IntKey kGeofenceAudioMaskCh{"GEOFENCE_AUDIO_MASKCH", 0};

// Keys of section GEOFENCE: per zone, numbered from 00, its title (UTF-8 bytes) and its point text.
constexpr TextKey kZoneTitle{"GEO_%02d_TITLE"};
// Numbered(i) fills in the zone number; for example, zone 3 uses GEO_03_TITLE and GEO_03_ZONE.
constexpr TextKey kZonePoints{"GEO_%02d_ZONE"};
// Limits passed to the title and point reads.
constexpr int kTitleBytes = 128;
constexpr int kPointChars = 4096;

constexpr int kTypeIn = 0;
constexpr int kTypeOut = 1;
// A checked Audio mask is saved as 255, not 1.
constexpr int kAudioMaskOn = 255;

QString EventText(const char* key, const char* def)
{
    return theApp.GetLangText(QStringLiteral("EVENT"), QString::fromLatin1(key), QString::fromLatin1(def));
}

// Bit 0 for CH1, bit 1 for CH2.
int ChannelBits(const QCheckBox* ch1, const QCheckBox* ch2)
{
    // For example, both checked gives 3 and only CH2 gives 2.
    return (ch1->isChecked() ? 1 : 0) + (ch2->isChecked() ? 2 : 0);
}

void LoadChannelBits(int bits, QCheckBox* ch1, QCheckBox* ch2)
{
    // Higher bits are ignored, so 7 loads the same as 3.
    ch1->setChecked((bits & 1) != 0);
    ch2->setChecked((bits & 2) != 0);
}

}  // namespace

CDlgSetEventGeofence::CDlgSetEventGeofence(QWidget* parent) : CKvPage(parent) {}

void CDlgSetEventGeofence::OnInitDialog()
{
    InstallPageKeyFilter(this);
    m_grpGeofence = new QGroupBox(EventText("GEOFENCE", "Geofence"), this);
    m_lblUse = new QLabel(EventText("USE", "Use"), m_grpGeofence);
    m_lblType = new QLabel(EventText("TYPE", "Type"), m_grpGeofence);
    m_lblRecCh = new QLabel(EventText("RECCH", "Record CH"), m_grpGeofence);
    m_lblSpeaker = new QLabel(EventText("SPEAKER", "Speaker"), m_grpGeofence);
    m_lblMaskCh = new QLabel(EventText("MASKCH", "Mask CH"), m_grpGeofence);
    m_lblMaskAudio = new QLabel(EventText("MASKAUDIO", "Mask\nAudio"), m_grpGeofence);
    m_btnZoneSelect = new QPushButton(EventText("ZONESELECT", "Zone Selection"), m_grpGeofence);
    // Keeps the button from becoming a default button.
    m_btnZoneSelect->setAutoDefault(false);
    m_cboType = new QComboBox(m_grpGeofence);
    // Creates the seven checks through their members' addresses, all parented to the group.
    for (QCheckBox** check :
         {&m_chkUse, &m_chkRecCh1, &m_chkRecCh2, &m_chkSound, &m_chkMaskCh1, &m_chkMaskCh2, &m_chkMaskAudio})
        *check = new QCheckBox(m_grpGeofence);

    // The channel checks have no text of their own: CH1 and CH2 head their columns.
    auto* grid = new QGridLayout(m_grpGeofence);
    auto* ch1 = new QLabel(QStringLiteral("CH1"), m_grpGeofence);
    auto* ch2 = new QLabel(QStringLiteral("CH2"), m_grpGeofence);
    grid->addWidget(ch1, 0, 1, Qt::AlignHCenter);
    grid->addWidget(ch2, 0, 2, Qt::AlignHCenter);
    grid->addWidget(m_lblUse, 1, 0);
    grid->addWidget(m_chkUse, 1, 1, Qt::AlignHCenter);
    grid->addWidget(m_lblType, 2, 0);
    grid->addWidget(m_cboType, 2, 1, 1, 2);
    grid->addWidget(m_lblRecCh, 3, 0);
    grid->addWidget(m_chkRecCh1, 3, 1, Qt::AlignHCenter);
    grid->addWidget(m_chkRecCh2, 3, 2, Qt::AlignHCenter);
    grid->addWidget(m_lblSpeaker, 4, 0);
    grid->addWidget(m_chkSound, 4, 1, Qt::AlignHCenter);
    grid->addWidget(m_lblMaskCh, 5, 0);
    grid->addWidget(m_chkMaskCh1, 5, 1, Qt::AlignHCenter);
    grid->addWidget(m_chkMaskCh2, 5, 2, Qt::AlignHCenter);
    grid->addWidget(m_lblMaskAudio, 6, 0);
    grid->addWidget(m_chkMaskAudio, 6, 1, Qt::AlignHCenter);
    grid->addWidget(m_btnZoneSelect, 7, 0, 1, 3);
    grid->setColumnStretch(3, 1);
    // Each header is tied to the record and mask checks in its column.
    FollowEnabled(ch1, {m_chkRecCh1, m_chkMaskCh1});
    FollowEnabled(ch2, {m_chkRecCh2, m_chkMaskCh2});
    FollowEnabled(m_lblUse, {m_chkUse});
    FollowEnabled(m_lblType, {m_cboType});
    FollowEnabled(m_lblRecCh, {m_chkRecCh1, m_chkRecCh2});
    FollowEnabled(m_lblSpeaker, {m_chkSound});
    FollowEnabled(m_lblMaskCh, {m_chkMaskCh1, m_chkMaskCh2});
    FollowEnabled(m_lblMaskAudio, {m_chkMaskAudio});

    auto* page = new QVBoxLayout(this);
    page->addWidget(m_grpGeofence);
    page->addStretch(1);

    FillLists();
    connect(m_chkUse, &QCheckBox::clicked, this, &CDlgSetEventGeofence::OnUseClicked);
    connect(m_btnZoneSelect, &QPushButton::clicked, this, &CDlgSetEventGeofence::OnZoneSelection);
}

void CDlgSetEventGeofence::FillLists()
{
    m_cboType->clear();
    // The item data 0 and 1 are the GEOFENCE_TYPE values.
    m_cboType->addItem(EventText("IN", "In"), kTypeIn);
    m_cboType->addItem(EventText("OUT", "Out"), kTypeOut);
}

void CDlgSetEventGeofence::LoadSettings(const QString& path)
{
    const PageSection event(QStringLiteral("EVENT"), path);
    event.LoadCheck(m_chkUse, kGeofenceEnable);
    event.LoadCombo(m_cboType, kGeofenceType);
    LoadChannelBits(event.Int(kGeofenceRecCh), m_chkRecCh1, m_chkRecCh2);
    LoadChannelBits(event.Int(kGeofenceMaskCh), m_chkMaskCh1, m_chkMaskCh2);
    event.LoadCheck(m_chkSound, kGeofenceSound);
    event.LoadCheck(m_chkMaskAudio, kGeofenceAudioMaskCh);
    // UpdateControls runs after both sections are read, because its enablement depends on the
    // loaded Use state.
    LoadZones(path);
    UpdateControls();
}

void CDlgSetEventGeofence::LoadZones(const QString& path)
{
    // Clearing makes a load replace the zones rather than append to them.
    ZoneTitles.clear();
    ZonePoints.clear();
    const PageSection zones(QStringLiteral("GEOFENCE"), path);
    for (int i = 0; i < kMaxZones; ++i) {
        const QString title = platform::FromUtf8(zones.Utf8(kZoneTitle.Numbered(i), kTitleBytes));
        // A zone with an empty title is dropped together with its points, and later zones move up.
        // For example, with GEO_04 empty, GEO_05 lands at index 4 and is saved back as 04.
        if (title.isEmpty())
            continue;
        ZoneTitles.append(title);
        // Appended at the same index as its title, which keeps the two lists parallel.
        ZonePoints.append(zones.Text(kZonePoints.Numbered(i), kPointChars));
    }
}

void CDlgSetEventGeofence::SaveSettings(const QString& path)
{
    const PageSection event(QStringLiteral("EVENT"), path);
    event.SaveCheck(kGeofenceEnable, m_chkUse);
    event.SaveCombo(kGeofenceType, m_cboType);
    event.WriteInt(kGeofenceRecCh, ChannelBits(m_chkRecCh1, m_chkRecCh2));
    event.WriteInt(kGeofenceMaskCh, ChannelBits(m_chkMaskCh1, m_chkMaskCh2));
    event.SaveCheck(kGeofenceSound, m_chkSound);
    event.WriteInt(kGeofenceAudioMaskCh, m_chkMaskAudio->isChecked() ? kAudioMaskOn : 0);
    SaveZones(path);
}

void CDlgSetEventGeofence::SaveZones(const QString& path) const
{
    // The section is written anew, so the zones are numbered from 00 without gaps.
    const PageSection zones(QStringLiteral("GEOFENCE"), path);
    // Deleting first removes zones numbered beyond the current list, for example those left over
    // from a file with more zones.
    zones.Delete();
    for (int i = 0; i < ZoneTitles.size(); ++i) {
        zones.WriteUtf8(kZoneTitle.Numbered(i), ZoneTitles[i].toUtf8());
        // QStringList::value gives an empty string if the points list is the shorter of the two.
        zones.WriteText(kZonePoints.Numbered(i), ZonePoints.value(i));
    }
}

// Returns false before OnInitDialog has built the check.
bool CDlgSetEventGeofence::IsUseChecked() const { return m_chkUse && m_chkUse->isChecked(); }

void CDlgSetEventGeofence::UpdateControls()
{
    if (!m_chkUse)
        return;
    const bool use = m_chkUse->isChecked();
    const CPageRegistry& main = *g_pMainDlg;
    const bool events = main.m_pageRecord.RecordsEvents();
    // A record channel needs an event record mode, Use, and that channel's camera, where index 0
    // is CH1.
    m_chkRecCh1->setEnabled(events && use && main.m_pageDevice.IsCameraOn(0));
    m_chkRecCh2->setEnabled(events && use && main.m_pageDevice.IsCameraOn(1));
    // The Sound check goes through AllowSound, which also requires Use.
    AllowSound(main.m_pageSystem.m_pageService.SpeakerVolume() != 0);
    m_cboType->setEnabled(use);
    m_chkMaskCh1->setEnabled(use);
    m_chkMaskCh2->setEnabled(use);
    m_chkMaskAudio->setEnabled(use);

    g_pMainDlg->m_pageVXL5.UpdateControls();  // both server-upload pages
}

void CDlgSetEventGeofence::AllowSound(bool allowed)
{
    // For example, a nonzero speaker volume with Use off still leaves Sound disabled.
    if (m_chkSound)
        m_chkSound->setEnabled(allowed && IsUseChecked());
}

void CDlgSetEventGeofence::OnUseClicked() { UpdateControls(); }

void CDlgSetEventGeofence::OnZoneSelection()
{
    // The map and its browser are loaded on this first use; without them a message box says why.
    IMapModule* map = LoadMapModule(window());
    if (!map)
        return;
    // The dialog gets the addresses of ZoneTitles and ZonePoints, and the unique_ptr destroys it
    // once RunModal returns.
    const std::unique_ptr<QDialog> dlg = map->CreateMapDialog(window(), &ZoneTitles, &ZonePoints);
    // Non-null only for the duration of RunModal.
    m_pMapDlg = dlg.get();
    ui::RunModal(*dlg);
    m_pMapDlg = nullptr;
}
