/*
 * Runs the main dialog modally with g_pMainDlg set until exec returns; quitWhenShown closes it
 * once its loop starts.
 */
#include "app/VarnelApp.h"
#include "app/VarnelDlg.h"

#include <QTimer>

int CVarnelApp::InitInstance(bool quitWhenShown)
{
    CVarnelDlg dlg;
    g_pMainDlg = &dlg;
    InitUserSettings();
    dlg.OnInitDialog();
    if (quitWhenShown)
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.done(0); });
    dlg.exec();
    g_pMainDlg = nullptr;
    return 0;
}
