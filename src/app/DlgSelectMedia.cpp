/*
 * Lets the user pick where to save: each showing and activation change relists mounted removable
 * volumes labelled CardLabel on four buttons, one per device, and a folder browser offers any
 * other place. A pick stores the root with one trailing slash in m_strResult and accepts.
 */
#include "app/DlgSelectMedia.h"

#include "app/PathDialog.h"
#include "app/VarnelApp.h"
#include "platform/Volumes.h"

#include <QEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

CDlgSelectMedia::CDlgSelectMedia(QWidget* parent) : QDialog(parent)
{
    m_grpMedia = new QGroupBox(this);
    auto* mediaLayout = new QVBoxLayout(m_grpMedia);
    for (int i = 0; i < 4; ++i) {
        m_btnMedia[i] = new QPushButton(m_grpMedia);
        m_btnMedia[i]->setAutoDefault(false);
        m_btnMedia[i]->setMinimumWidth(260);
        mediaLayout->addWidget(m_btnMedia[i]);
        // Each button captures its own index, so OnMediaButton reads the matching m_strDriveRoots
        // entry.
        connect(m_btnMedia[i], &QPushButton::clicked, this, [this, i] { OnMediaButton(i); });
    }
    m_grpFolder = new QGroupBox(this);
    auto* folderLayout = new QVBoxLayout(m_grpFolder);
    m_btnFolder = new QPushButton(m_grpFolder);
    m_btnFolder->setAutoDefault(false);
    folderLayout->addWidget(m_btnFolder);
    connect(m_btnFolder, &QPushButton::clicked, this, &CDlgSelectMedia::OnSelectFolder);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grpMedia);
    layout->addWidget(m_grpFolder);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    OnInitDialog();
}

void CDlgSelectMedia::OnInitDialog()
{
    m_strResult.clear();
    setWindowTitle(QString());
    m_grpMedia->setTitle(theApp.GetLangText(QStringLiteral("ETC"), QStringLiteral("SELECTMEDIATOSET"),
                                            QStringLiteral("Select Media to Save")));
    m_grpFolder->setTitle(
        theApp.GetLangText(QStringLiteral("ETC"), QStringLiteral("DATAFOLDER"), QStringLiteral("Data Folder")));
    m_btnFolder->setText(
        theApp.GetLangText(QStringLiteral("ETC"), QStringLiteral("SELECTFOLDER"), QStringLiteral("Select Folder")));
}

double CDlgSelectMedia::TruncatedGiB(quint64 bytes)
{
    // Whole hundredths of a GiB, in integers so nothing rounds up.
    constexpr quint64 gib = quint64(1) << 30;
    // Example: 1.5 GiB, 1610612736 bytes, gives 1*100 plus 536870912*100/2^30 = 50, so 150
    // hundredths, 1.50.
    const quint64 hundredths = (bytes / gib) * 100 + (bytes % gib) * 100 / gib;
    return double(hundredths) / 100.0;
}

QString CDlgSelectMedia::WithTrailingSlash(const QString& path)
{
    QString p = path;
    // Strips every trailing slash before adding one: "/media/card//" gives "/media/card/", and "/"
    // becomes empty, then "/".
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p + QLatin1Char('/');
}

void CDlgSelectMedia::ScanDrives()
{
    // All four buttons are cleared and disabled first, so a card removed since the last scan
    // leaves no live button.
    for (int i = 0; i < 4; ++i) {
        m_btnMedia[i]->setText(QString());
        m_btnMedia[i]->setEnabled(false);
        m_strDriveRoots[i].clear();
    }
    int next = 0;
    QSet<QString> devices;  // a card mounted twice is offered once
    for (const platform::VolumeInfo& v : platform::ListVolumes()) {
        if (next == 4)
            break;
        if (!v.removable || v.label != QLatin1String(CardLabel) || devices.contains(v.device))
            continue;
        devices.insert(v.device);
        m_strDriveRoots[next] = v.mountPoint;
        // The sizes are truncated, not rounded, so a card never shows more free space than it has.
        m_btnMedia[next]->setText(CVarnelApp::FormatString("%s  %s (%2.2fGB/%2.2fGB)", v.mountPoint, v.label,
                                                           TruncatedGiB(v.freeBytes), TruncatedGiB(v.totalBytes)));
        m_btnMedia[next]->setEnabled(true);
        ++next;
    }
}

void CDlgSelectMedia::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ScanDrives();
}

void CDlgSelectMedia::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Both gaining and losing activation rescan, so a card inserted while another window was
    // active appears on return.
    if (event->type() == QEvent::ActivationChange)
        ScanDrives();
}

void CDlgSelectMedia::OnMediaButton(int index)
{
    if (m_strDriveRoots[index].isEmpty())
        return;
    m_strResult = WithTrailingSlash(m_strDriveRoots[index]);
    accept();
}

void CDlgSelectMedia::OnSelectFolder()
{
    CPathDialog dlg(theApp.GetLangText(QStringLiteral("ETC"), QStringLiteral("SELECTFOLDER"),
                                       QStringLiteral("Select Folder")),
                    QString(), false, this);
    if (dlg.DoModal() != 1)
        return;  // cancelled: the chooser stays open
    // A browser that returns an empty path still accepts, leaving m_strResult empty as for no
    // choice.
    m_strResult = dlg.m_strPath.isEmpty() ? QString() : WithTrailingSlash(dlg.m_strPath);
    accept();
}
