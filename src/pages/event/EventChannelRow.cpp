/*
 * Builds the row of check boxes that each event trigger shares, loads and saves its four keys
 * through a PageSection, and packs the two channel checks into bit masks. Channels and
 * ShowChannels convert between those masks and the checks. UpdateRecordChannels links the row to
 * the device page, so record checks are usable only for cameras that are on.
 */
#include "pages/event/EventChannelRow.h"

#include "app/VarnelApp.h"
#include "pages/PageRegistry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

namespace {

// The value Save writes for a set audio mask; Load takes any nonzero value as set, so a file
// holding 1 is written back as 255.
constexpr int kAudioMaskSet = 255;

// Index 0 is labelled CH1; any other index, 1 included, is labelled CH2.
QString ChannelText(int ch) { return ch == 0 ? QStringLiteral("CH1") : QStringLiteral("CH2"); }

}  // namespace

void EventChannelRow::Build(QWidget* parent, QGridLayout* grid, int row)
{
    m_lblRecCh = new QLabel(theApp.GetLangText("EVENT", "RECCH", "Record CH"), parent);
    m_lblSound = new QLabel(theApp.GetLangText("EVENT", "SPEAKER", "Speaker"), parent);
    m_lblMaskCh = new QLabel(theApp.GetLangText("EVENT", "MASKCH", "Mask CH"), parent);
    m_lblMaskAudio = new QLabel(theApp.GetLangText("EVENT", "MASKAUDIO", "Mask\nAudio"), parent);
    for (int ch = 0; ch < 2; ++ch) {
        m_chkRecCh[ch] = new QCheckBox(ChannelText(ch), parent);
        m_chkMaskCh[ch] = new QCheckBox(ChannelText(ch), parent);
    }
    m_chkSound = new QCheckBox(parent);
    m_chkMaskAudio = new QCheckBox(parent);

    // Record CH and Mask CH each span two columns, over their two channel checks; Speaker and Mask
    // Audio each sit over a single check.
    grid->addWidget(m_lblRecCh, row, 0, 1, 2, Qt::AlignHCenter | Qt::AlignBottom);
    grid->addWidget(m_lblSound, row, 2, Qt::AlignHCenter | Qt::AlignBottom);
    grid->addWidget(m_lblMaskCh, row, 3, 1, 2, Qt::AlignHCenter | Qt::AlignBottom);
    grid->addWidget(m_lblMaskAudio, row, 5, Qt::AlignHCenter | Qt::AlignBottom);
    grid->addWidget(m_chkRecCh[0], row + 1, 0);
    grid->addWidget(m_chkRecCh[1], row + 1, 1);
    grid->addWidget(m_chkSound, row + 1, 2, Qt::AlignHCenter);
    grid->addWidget(m_chkMaskCh[0], row + 1, 3);
    grid->addWidget(m_chkMaskCh[1], row + 1, 4);
    grid->addWidget(m_chkMaskAudio, row + 1, 5, Qt::AlignHCenter);
    FollowEnabled(m_lblRecCh, {m_chkRecCh[0], m_chkRecCh[1]});
    FollowEnabled(m_lblSound, {m_chkSound});
    FollowEnabled(m_lblMaskCh, {m_chkMaskCh[0], m_chkMaskCh[1]});
    FollowEnabled(m_lblMaskAudio, {m_chkMaskAudio});
}

void EventChannelRow::Load(const PageSection& section, const EventRowKeys& keys) const
{
    // The sound key is not part of EventRowChannels, so it loads through its own check after the
    // channel bits.
    ShowChannels({section.Int(keys.recCh), section.Int(keys.maskCh), section.Int(keys.audioMask) != 0});
    section.LoadCheck(m_chkSound, keys.sound);
}

void EventChannelRow::Save(const PageSection& section, const EventRowKeys& keys) const
{
    const EventRowChannels channels = Channels();
    section.WriteInt(keys.recCh, channels.recCh);
    section.WriteInt(keys.maskCh, channels.maskCh);
    section.SaveCheck(keys.sound, m_chkSound);
    section.WriteInt(keys.audioMask, channels.maskAudio ? kAudioMaskSet : 0);
}

EventRowChannels EventChannelRow::Channels() const
{
    // Each pair of checks becomes a bit mask: CH1 alone gives 1, CH2 alone 2, both 3.
    return {int(m_chkRecCh[0]->isChecked()) + 2 * int(m_chkRecCh[1]->isChecked()),
            int(m_chkMaskCh[0]->isChecked()) + 2 * int(m_chkMaskCh[1]->isChecked()), m_chkMaskAudio->isChecked()};
}

void EventChannelRow::ShowChannels(const EventRowChannels& channels) const
{
    for (int ch = 0; ch < 2; ++ch) {
        // Only bits 0 and 1 are read, so a stored 5 checks CH1 alone, and the next save writes 1.
        m_chkRecCh[ch]->setChecked((channels.recCh >> ch) & 1);
        m_chkMaskCh[ch]->setChecked((channels.maskCh >> ch) & 1);
    }
    m_chkMaskAudio->setChecked(channels.maskAudio);
}

QList<QCheckBox*> EventChannelRow::ChannelChecks() const
{
    return {m_chkRecCh[0], m_chkRecCh[1], m_chkMaskCh[0], m_chkMaskCh[1], m_chkMaskAudio};
}

void EventChannelRow::UpdateRecordChannels(bool recordsEvents) const
{
    // Reads the camera checks of the device page the main dialog holds; while those checks are not
    // built, IsCameraOn reports the camera off and the check is disabled.
    const CDlgSetDevice& device = g_pMainDlg->m_pageDevice;
    for (int ch = 0; ch < 2; ++ch)
        m_chkRecCh[ch]->setEnabled(recordsEvents && device.IsCameraOn(ch));
}
