#include "app/AboutDlg.h"

#include "app/VarnelApp.h"
#include "app/VisualStyle.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(const QString& version, QWidget* parent) : QDialog(parent)
{
    // Only the hints named here: a title and a close button, no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(theApp.GetLangText("ETC", "ABOUTTITLE", "Information"));

    QString name = QStringLiteral("Configuration Tool");
    // Edition 11 is checked before 25; any other edition keeps the generic name.
    if (theApp.IsEdition(11))
        name = QStringLiteral("Orlo Ludo Config Tool");
    else if (theApp.IsEdition(25))
        name = QStringLiteral("Orlo Config Tool");

    m_lblIcon = new QLabel(this);
    m_lblIcon->setPixmap(ToolIcon().pixmap(32, 32));
    m_lblName = new QLabel(name, this);
    // Plain text, so characters in the name are not read as markup.
    m_lblName->setTextFormat(Qt::PlainText);
    m_lblVersion = new QLabel(
        CVarnelApp::FormatString("%s : %s", theApp.GetLangText("ETC", "CONFIGVERSION", "Version"), version), this);
    m_lblFirmware = new QLabel(CVarnelApp::FormatString("%s : %s",
                                                        theApp.GetLangText("ETC", "SURPORTFWVERSION",
                                                                           "Applied FW Version"),
                                                        version.left(5)),
                               this);
    m_lblCopyright = new QLabel(CopyrightLine(theApp.m_nVender), this);
    m_lblRights = new QLabel(QStringLiteral("All Rights Reserved."), this);
    m_btnOk = new QPushButton(theApp.GetLangText("ETC", "OK", "OK"), this);
    m_btnOk->setDefault(true);

    // The icon spans rows 0 and 1; rows 1 and 4 hold no text and act as gaps of at least 12 and 8
    // pixels; the button spans both columns of row 7.
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_lblIcon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(m_lblName, 0, 1);
    grid->setRowMinimumHeight(1, 12);
    grid->addWidget(m_lblVersion, 2, 1);
    grid->addWidget(m_lblFirmware, 3, 1);
    grid->setRowMinimumHeight(4, 8);
    grid->addWidget(m_lblCopyright, 5, 1);
    grid->addWidget(m_lblRights, 6, 1);
    grid->addWidget(m_btnOk, 7, 0, 1, 2, Qt::AlignHCenter);
    // A box of one size, the size its texts need.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

// Vendors 11 and 25 share a line, as do 22 and 24; any number not listed gets the default line.
QString CAboutDlg::CopyrightLine(int vender)
{
    switch (vender) {
    case 11:
    case 25: return QStringLiteral("Copyright (C) 2021 Brelmont");
    case 22:
    case 24: return QStringLiteral("Copyright (C) 2020 Ostrel");
    case 16: return QStringLiteral("Copyright (C) 2020 Tamsel");
    default: return QStringLiteral("Copyright (C) 2021 Quarnix");
    }
}
