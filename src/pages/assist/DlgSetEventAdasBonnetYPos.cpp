/*
 * Runs the ADAS calibration dialog in one of two modes, laying out only that mode's picker above
 * the Select Image, OK and Cancel buttons. The caller sets the mode and the public members before
 * the dialog is shown. On the first show, OnCreate loads the per-user calibration picture if it
 * exists and hands the members to the picker at half scale, and then OnInitDialog sets the texts.
 * OK reads the picker back, doubles its values into the members and accepts. Cancel rejects and
 * leaves the members as they were.
 */
#include "pages/assist/DlgSetEventAdasBonnetYPos.h"

#include "app/PageHelpers.h"
#include "app/VarnelApp.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CDlgSetEventAdasBonnetYPos::CDlgSetEventAdasBonnetYPos(int mode, QWidget* parent) : QDialog(parent), m_nMode(mode)
{
    // Only title, system-menu and close hints are given, so the window has no minimize or maximize
    // box.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    InstallPageKeyFilter(this);

    m_btnSelectImage = new QPushButton(this);
    m_btnOk = new QPushButton(this);
    m_btnCancel = new QPushButton(this);
    // No button takes default on focus, and OK is the default, so Enter presses OK whichever
    // button has focus.
    for (QPushButton* button : {m_btnSelectImage, m_btnOk, m_btnCancel})
        button->setAutoDefault(false);
    m_btnOk->setDefault(true);

    // Only the mode's picker becomes a window of the dialog.
    CKvPicker& picker = Picker();
    // The other mode's picker gets no parent and is never put into the layout.
    picker.setParent(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnSelectImage);
    buttons->addStretch(1);
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 8, 8);
    layout->addWidget(&picker);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // The dialog takes the layout's own size and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_btnSelectImage, &QPushButton::clicked, this, &CDlgSetEventAdasBonnetYPos::OnSelectImage);
    connect(m_btnOk, &QPushButton::clicked, this, &CDlgSetEventAdasBonnetYPos::OnClickedOk);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString CDlgSetEventAdasBonnetYPos::PicturePath()
{
    return CVarnelApp::FormatString("%sBonnetYPos.jpg", theApp.m_strUserFolder);
}

CKvPicker& CDlgSetEventAdasBonnetYPos::Picker()
{
    // Any mode other than PcwArea gets the bonnet-and-horizon picker.
    if (m_nMode == PcwArea)
        return m_wndPcwArea;
    return m_wndBonnetYPos;
}

void CDlgSetEventAdasBonnetYPos::showEvent(QShowEvent* event)
{
    // The guard keeps a second show from handing the members to the picker again and undoing what
    // the user has picked.
    if (!m_bCreated) {
        m_bCreated = true;
        OnCreate();
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CDlgSetEventAdasBonnetYPos::OnCreate()
{
    const QString path = PicturePath();
    if (QFileInfo(path).isFile())
        Picker().SetImagePath(path);
    if (m_nMode == PcwArea) {
        // Page pixels are halved for the 480 x 270 picker, so 404 becomes 202; an odd value loses
        // its half, so 405 also becomes 202.
        m_wndPcwArea.m_nBonnetY = m_nBonnetY / 2;
        // The box is already in picker pixels and is passed on unscaled.
        m_wndPcwArea.m_rcBox = m_rcPcwBox;
    } else {
        m_wndBonnetYPos.m_nBonnetY = m_nBonnetY / 2;
        m_wndBonnetYPos.m_nHorizonY = m_nHorizonY / 2;
    }
}

void CDlgSetEventAdasBonnetYPos::OnInitDialog()
{
    const QString event = QStringLiteral("EVENT");
    setWindowTitle(m_nMode == PcwArea
                       ? theApp.GetLangText(event, QStringLiteral("PCWAREA"), QStringLiteral("Set PCW Area"))
                       : theApp.GetLangText(event, QStringLiteral("BONNETYPOS"), QStringLiteral("Bonnet Y Position")));
    m_btnSelectImage->setText(theApp.GetLangText(event, QStringLiteral("SELECTIMAGE"), QStringLiteral("Select Image")));
    m_btnOk->setText(theApp.GetLangText(QStringLiteral("ETC"), QStringLiteral("OK"), QStringLiteral("OK")));
    m_btnCancel->setText(theApp.GetLangText(QStringLiteral("ETC"), QStringLiteral("CANCEL"), QStringLiteral("Cancel")));
}

void CDlgSetEventAdasBonnetYPos::OnSelectImage()
{
    const QString chosen = SelectPickerPicture(this, PicturePath());
    // An empty path leaves the picture the picker already shows.
    if (chosen.isEmpty())
        return;
    Picker().SetImagePath(chosen);
    Picker().update();
}

void CDlgSetEventAdasBonnetYPos::OnClickedOk()
{
    if (m_nMode == PcwArea) {
        const PickerBox& box = m_wndPcwArea.m_rcBox;
        // The box is doubled into page pixels: the default box (left 120, right 360) gives a width
        // of 480 and a left edge of 240.
        m_nPcwRoiWidth = (box.right - box.left) * 2;
        m_nPcwRoiLeftX = box.left * 2;
    } else {
        // A picked 202 becomes 404; a value that was odd when handed in comes back one less than
        // before.
        m_nBonnetY = m_wndBonnetYPos.m_nBonnetY * 2;
        m_nHorizonY = m_wndBonnetYPos.m_nHorizonY * 2;
    }
    accept();
}
