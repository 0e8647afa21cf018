/*
 * Runs the head-area dialog. The picker shows the stored picture with the handed-in box, and the
 * user can redraw the box or choose another picture. Detect Camera Position measures yaw and pitch
 * from the file at PicturePath inside the drawn box, after waiting for the background face-kit
 * load. It stores the angles only on success and enables OK from that outcome. OK copies the
 * picker's box and the last measured angles into the public members. Setup waits for the first
 * show so that it reads the values the page wrote into those members.
 */
#include "pages/assist/DlgSetEventDsmHeadArea.h"

#include "app/DlgMessage.h"
#include "app/PageHelpers.h"
#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "modules/FaceKitModule.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

CDlgSetEventDsmHeadArea::CDlgSetEventDsmHeadArea(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    InstallPageKeyFilter(this);

    m_wndHeadArea.setParent(this);
    m_btnSelectImage = new QPushButton(this);
    m_btnDetect = new QPushButton(this);
    m_btnOk = new QPushButton(this);
    m_btnCancel = new QPushButton(this);
    // No button answers Enter just by having focus; only OK, made the default below, does.
    for (QPushButton* button : {m_btnSelectImage, m_btnDetect, m_btnOk, m_btnCancel})
        button->setAutoDefault(false);
    m_btnOk->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnSelectImage);
    buttons->addWidget(m_btnDetect);
    buttons->addStretch(1);
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 8, 8);
    layout->addWidget(&m_wndHeadArea);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // The dialog takes its size from the layout and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_btnSelectImage, &QPushButton::clicked, this, &CDlgSetEventDsmHeadArea::OnSelectImage);
    connect(m_btnDetect, &QPushButton::clicked, this, &CDlgSetEventDsmHeadArea::OnDetectCameraPosition);
    connect(m_btnOk, &QPushButton::clicked, this, &CDlgSetEventDsmHeadArea::OnClickedOk);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_wndHeadArea, &CKvHeadArea::headAreaChanged, this, &CDlgSetEventDsmHeadArea::OnHeadAreaChanged);
}

QString CDlgSetEventDsmHeadArea::PicturePath()
{
    return CVarnelApp::FormatString("%sHeadArea.jpg", theApp.m_strUserFolder);
}

void CDlgSetEventDsmHeadArea::showEvent(QShowEvent* event)
{
    // OnCreate reads m_HeadArea, m_nYaw and m_nPitch, which the caller sets after construction, so
    // it runs at the first show rather than in the constructor; the flag keeps a later show from
    // resetting the box.
    if (!m_bCreated) {
        m_bCreated = true;
        OnCreate();
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CDlgSetEventDsmHeadArea::OnCreate()
{
    const QString path = PicturePath();
    m_bPictureShown = QFileInfo(path).isFile();
    if (m_bPictureShown)
        m_wndHeadArea.SetImagePath(path);
    // A hand-edited area beyond 0 .. 100 % opens at the picker's edges.
    const auto x = [](int percent) { return std::clamp(CKvHeadArea::WidthOfPercent(percent), 0, CKvPicker::kWidth); };
    const auto y = [](int percent) { return std::clamp(CKvHeadArea::HeightOfPercent(percent), 0, CKvPicker::kHeight); };
    m_wndHeadArea.m_rcBox = {x(m_HeadArea.left), y(m_HeadArea.top), x(m_HeadArea.right), y(m_HeadArea.bottom)};
    // Starting the detected values from the handed-in ones lets OK return the old yaw and pitch
    // when no detection has run.
    m_DetectedArea = m_HeadArea;
    m_nDetectedYaw = m_nYaw;
    m_nDetectedPitch = m_nPitch;
    m_wndHeadArea.update();
}

void CDlgSetEventDsmHeadArea::OnInitDialog()
{
    const QString event = QStringLiteral("EVENT");
    setWindowTitle(theApp.GetLangText(event, QStringLiteral("HEADAREA"), QStringLiteral("Head Area")));
    m_btnSelectImage->setText(theApp.GetLangText(event, QStringLiteral("SELECTIMAGE"), QStringLiteral("Select Image")));
    m_btnDetect->setText(
        theApp.GetLangText(event, QStringLiteral("GETCAMPOS"), QStringLiteral("Detect Camera Position")));
    m_btnOk->setText(theApp.GetLangText(QStringLiteral("ETC"), QStringLiteral("OK"), QStringLiteral("OK")));
    m_btnCancel->setText(theApp.GetLangText(QStringLiteral("ETC"), QStringLiteral("CANCEL"), QStringLiteral("Cancel")));

    // Both need a picture and a box wider than 36 and taller than 27 picker pixels, so with no
    // stored picture they start disabled.
    const bool usable = CanDetect();
    m_btnDetect->setEnabled(usable);
    m_btnOk->setEnabled(usable);

    // The face-analysis module and the face model load in the background while the user draws the box.
    m_faceKitLoad = facekitmodule::Preload(m_detectOptions.modelFolder);
}

bool CDlgSetEventDsmHeadArea::CanDetect() const
{
    const PickerBox& box = m_wndHeadArea.m_rcBox;
    // Example: a box from 100 to 137 across and 50 to 78 down is 37 x 28 and passes; one pixel
    // narrower, at 36, it fails.
    return m_bPictureShown && box.right - box.left > 36 && box.bottom - box.top > 27;
}

void CDlgSetEventDsmHeadArea::OnHeadAreaChanged()
{
    // The yaw and pitch describe how the camera is mounted, not the box: a box large enough leaves OK as it
    // was, so a stored head area can be redrawn on a picture where detection fails. A box too small disables
    // both.
    const bool usable = CanDetect();
    m_btnDetect->setEnabled(usable);
    if (!usable)
        m_btnOk->setEnabled(false);
}

void CDlgSetEventDsmHeadArea::OnSelectImage()
{
    // Detect Camera Position and OK keep their states: they follow the next drag and the next detection.
    const QString chosen = SelectPickerPicture(this, PicturePath());
    // An empty result means no picture was chosen, and the current picture stays.
    if (chosen.isEmpty())
        return;
    m_wndHeadArea.SetImagePath(chosen);
    m_bPictureShown = true;
    m_wndHeadArea.update();
}

HeadAreaPercent CDlgSetEventDsmHeadArea::BoxPercent() const
{
    const PickerBox& box = m_wndHeadArea.m_rcBox;
    return {CKvHeadArea::PercentOfWidth(box.left), CKvHeadArea::PercentOfHeight(box.top),
            CKvHeadArea::PercentOfWidth(box.right), CKvHeadArea::PercentOfHeight(box.bottom)};
}

void CDlgSetEventDsmHeadArea::OnClickedOk()
{
    // The box is read from the picker at this point, so a box redrawn after a successful detection
    // is handed back with the angles measured on the earlier box.
    m_HeadArea = BoxPercent();
    m_nYaw = m_nDetectedYaw;
    m_nPitch = m_nDetectedPitch;
    accept();
}

bool CDlgSetEventDsmHeadArea::WaitForFaceKit()
{
    // A load that has already finished returns at once, without the wait box.
    if (m_faceKitLoad.isFinished())
        return true;
    CDlgMessage wait(0, this);
    QFutureWatcher<bool> watcher;
    // The wait box closes itself when the load finishes; if the user closes it first, the future
    // is still running and false is returned.
    connect(&watcher, &QFutureWatcherBase::finished, &wait, &QDialog::accept);
    watcher.setFuture(m_faceKitLoad);
    ui::RunModal(wait);
    // This reports only whether the load finished, not its result; a module that did not load is
    // caught by the kit check in OnDetectCameraPosition.
    return m_faceKitLoad.isFinished();
}

void CDlgSetEventDsmHeadArea::OnDetectCameraPosition()
{
    // This is taken before the wait, so the area is recorded even when the user abandons the wait.
    m_DetectedArea = BoxPercent();
    // What the dialog began to load is waited for behind the please-wait box, and so is a new load where the
    // last one failed.
    m_faceKitLoad = facekitmodule::Preload(m_detectOptions.modelFolder);
    if (!WaitForFaceKit())
        return;

    CameraPositionOutcome outcome;
    if (IFaceKit* kit = facekitmodule::Kit()) {
        outcome = kit->DetectCameraPosition(PicturePath(), m_DetectedArea, m_detectOptions);
    } else {
        outcome.failure = CameraPositionOutcome::Failure::Module;
        outcome.file = facekitmodule::ModulePath();
    }
    // A failed detection keeps the last measured angles but disables OK, so nothing can be handed
    // back until a detection succeeds again.
    if (outcome.success) {
        m_nDetectedYaw = outcome.yaw;
        m_nDetectedPitch = outcome.pitch;
    }
    m_btnOk->setEnabled(outcome.success);
    // The outcome builds its message from language entries, and the lambda looks each one up with
    // its English text as the default. The message is shown after success and after failure.
    const QString text = outcome.Text([](const LangText& text) {
        return theApp.GetLangText(QString::fromLatin1(text.section), QString::fromLatin1(text.key),
                                  QString::fromUtf8(text.english));
    });
    ui::ToolMessage(this, text, ui::MB_OK, ui::MB_ICONNONE);
}
