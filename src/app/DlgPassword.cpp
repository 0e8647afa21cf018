/*
 * Asks for a settings file's encryption number: the constructor lays out a masked eight-character
 * edit, showEvent centres the sized box over its owner, and OK judges the text against
 * IsMasterNumber and m_nExpected, which the caller sets before showing.
 */
#include "app/DlgPassword.h"

#include "app/EncScramble.h"
#include "app/MasterNumber.h"
#include "app/NumberText.h"
#include "app/UiSeam.h"
#include "app/VarnelApp.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CDlgPassword::CDlgPassword(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(theApp.GetLangText("ETC", "PASSWORD", "Set Encryption"));
    m_lblPrompt = new QLabel(theApp.GetLangText("ETC", "INPUTENCNO", "Input Encryption No.(1000~99999999)"), this);
    m_lblNumber = new QLabel(theApp.GetLangText("RECORD", "ENCRYPTION", "Encryption No."), this);
    m_edtNumber = new QLineEdit(this);
    m_edtNumber->setEchoMode(QLineEdit::Password);
    m_edtNumber->setAlignment(Qt::AlignCenter);
    // Eight characters is just enough for the largest valid number, 99999999.
    m_edtNumber->setMaxLength(8);
    m_btnOk = new QPushButton(theApp.GetLangText("ETC", "OK", "OK"), this);
    m_btnOk->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_lblPrompt, 0, 0, 1, 2);
    grid->addWidget(m_lblNumber, 1, 0);
    grid->addWidget(m_edtNumber, 1, 1);
    grid->addWidget(m_btnOk, 2, 0, 1, 2, Qt::AlignHCenter);

    connect(m_btnOk, &QPushButton::clicked, this, &CDlgPassword::OnBnClickedOk);
    m_edtNumber->setFocus();
}

void CDlgPassword::showEvent(QShowEvent* event)
{
    // Sizing before centring makes the centring use the box's final size.
    adjustSize();
    ui::CentreOverOwner(*this);
    QDialog::showEvent(event);
}

void CDlgPassword::OnBnClickedOk()
{
    const std::uint32_t n = std::uint32_t(LeadingInt(m_edtNumber->text()));
    // The master number opens whatever m_nExpected is and is checked before the range test.
    if (IsMasterNumber(n)) {
        accept();
        return;
    }
    if (n >= kEncNumberMin && n <= kEncNumberMax) {
        // With m_nExpected left at 0 no in-range number matches, so only the master number opens.
        if (n == std::uint32_t(m_nExpected)) {
            accept();
            return;
        }
        m_edtNumber->setFocus();
        m_edtNumber->clear();
        ui::ToolMessage(this, theApp.GetLangText("MESSAGE", "PASSWORDNOTEQUAL", "Encryption No is Incorrect."),
                        ui::MB_OK, ui::MB_ICONWARNING);
        return;
    }
    // Numbers outside 1000..99999999, such as 999, reach here; the edit is emptied before the box
    // so the next try starts blank.
    m_edtNumber->setFocus();
    m_edtNumber->clear();
    ui::ToolMessage(this,
                    theApp.GetLangText("MESSAGE", "INVALIDPASSWORD",
                                       "Invalid Encryption No. Valid range is 1000 ~ 99999999"),
                    ui::MB_OK, ui::MB_ICONWARNING);
}
