#include "app/DlgSetting.h"

#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "platform/ProfileFile.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CDlgSetting::CDlgSetting(QWidget* parent) : QDialog(parent)
{
    // Only the hints named here: a title and a close button, no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(theApp.GetLangText("ETC", "SETTINGS", "Settings"));
    m_lblLanguage = new QLabel(theApp.GetLangText("ETC", "LANGUAGE", "Language"), this);
    m_cboLanguage = new QComboBox(this);
    m_cboLanguage->addItem(theApp.GetLangText("ETC", "ENG", "English"), 0);
    m_cboLanguage->addItem(theApp.GetLangText("ETC", "KOR", QStringLiteral("한국어")), 1);
    // The item of the current language, or none.
    m_cboLanguage->setCurrentIndex(m_cboLanguage->findData(theApp.m_nLanguage));
    m_btnOk = new QPushButton(theApp.GetLangText("ETC", "OK", "OK"), this);
    m_btnCancel = new QPushButton(theApp.GetLangText("ETC", "CANCEL", "Cancel"), this);
    m_btnOk->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_lblLanguage, 0, 0);
    grid->addWidget(m_cboLanguage, 0, 1, 1, 2);
    grid->addWidget(m_btnOk, 1, 1);
    grid->addWidget(m_btnCancel, 1, 2);
    // A dialog of one size, the size its controls need.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_btnOk, &QPushButton::clicked, this, &CDlgSetting::OnBnClickedOk);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDlgSetting::OnBnClickedOk()
{
    const int oldLanguage = theApp.m_nLanguage;
    const int newLanguage = m_cboLanguage->currentIndex() < 0 ? -1 : m_cboLanguage->currentData().toInt();
    if (newLanguage != oldLanguage && !theApp.HasLanguage(newLanguage)) {
        // A language without its file would come back in English after the restart: the tool stays as it is.
        const QFileInfo file(theApp.LanguageFilePath(newLanguage));
        QString text = theApp.GetLangText("MESSAGE", "LANGUAGEFILEMISSING",
                                          "The language file %s is missing; it belongs in the folder %s. The "
                                          "language stays as it is.");
        for (const QString& part : {file.fileName(), QDir::toNativeSeparators(file.absolutePath())}) {
            const qsizetype at = text.indexOf(QLatin1String("%s"));
            if (at >= 0)
                text.replace(at, 2, part);
        }
        ui::MessageBox(parentWidget(), text, theApp.GetLangText("ETC", "SETTINGS", "Settings"), ui::MB_OK,
                       ui::MB_ICONWARNING);
        reject();
        return;
    }
    theApp.m_nLanguage = newLanguage;
    theApp.SetLanguageFile(theApp.m_strLangFile, newLanguage);
    platform::ProfileWriteString(QStringLiteral("GUI"), QStringLiteral("Language"), QString::number(newLanguage),
                                 theApp.m_strUserAppIni);
    accept();
    if (newLanguage == oldLanguage)
        return;

    // The window that opened this dialog ends when the new instance has started.
    QWidget* mainWindow = parentWidget();
    ui::MessageBox(mainWindow, theApp.GetLangText("MESSAGE", "RESTARTPROGRAM", "Restart the program."),
                   theApp.GetLangText("ETC", "SETTINGS", "Settings"), ui::MB_OK, ui::MB_ICONINFORMATION);
    if (!ui::StartProgram(QCoreApplication::applicationFilePath())) {
        // The new instance did not start: this one keeps running, in the texts it already shows.
        ui::MessageBox(mainWindow,
                       theApp.GetLangText("MESSAGE", "RESTARTFAILED",
                                          "The program could not be restarted. The new language takes effect "
                                          "at the next start."),
                       theApp.GetLangText("ETC", "SETTINGS", "Settings"), ui::MB_OK, ui::MB_ICONWARNING);
        return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(mainWindow))
        dialog->accept();
}
