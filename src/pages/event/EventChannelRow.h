#pragma once
// The row of check boxes that every event trigger of the Event tab shares: which channels record the event,
// whether the recorder sounds, which channels and whether the audio are masked in the recording.

#include "app/PageHelpers.h"

class QCheckBox;
class QGridLayout;
class QLabel;

// The channels of a row: record and mask channels (bit 0 CH1, bit 1 CH2) and the audio mask.
struct EventRowChannels {
    int recCh = 0;
    int maskCh = 0;
    bool maskAudio = false;
};

// The four keys of one trigger's row, in the order they are written.
struct EventRowKeys {
    IntKey recCh;      // record channels: bit 0 CH1, bit 1 CH2
    IntKey maskCh;     // masked channels, the same bits
    IntKey sound;      // 0 or 1
    IntKey audioMask;  // written 255 or 0
};

struct EventChannelRow {
    QLabel* m_lblRecCh = nullptr;
    QLabel* m_lblSound = nullptr;
    QLabel* m_lblMaskCh = nullptr;
    QLabel* m_lblMaskAudio = nullptr;
    QCheckBox* m_chkRecCh[2] = {nullptr, nullptr};
    QCheckBox* m_chkSound = nullptr;
    QCheckBox* m_chkMaskCh[2] = {nullptr, nullptr};
    QCheckBox* m_chkMaskAudio = nullptr;

    // Builds the controls as children of `parent` and puts them into `grid`: the column labels in row
    // `row`, the checks below them, in columns 0 to 5.
    void Build(QWidget* parent, QGridLayout* grid, int row = 0);

    void Load(const PageSection& section, const EventRowKeys& keys) const;
    void Save(const PageSection& section, const EventRowKeys& keys) const;

    // The record checks can be used only while the record mode records events and the channel's camera is
    // on; their states never change here.
    void UpdateRecordChannels(bool recordsEvents) const;

    // The channels the row shows, and showing others (as a load does: no click is reported).
    EventRowChannels Channels() const;
    void ShowChannels(const EventRowChannels& channels) const;
    // The checks of Channels: record CH1 and CH2, mask CH1 and CH2, audio mask.
    QList<QCheckBox*> ChannelChecks() const;
};

// The speed-over settings that the misc page and, in edition 5, the speed page both show: the limit as shown,
// with the km/h value its load gave it, and the row's channels.
struct SpeedOverShown {
    QString limit;
    std::optional<LoadedMetric::Entry> loaded;
    EventRowChannels channels;
};
