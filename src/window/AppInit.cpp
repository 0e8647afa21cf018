/*
 * Runs the main dialog modally; with quitWhenShown, a zero-delay timer closes it once its event
 * loop starts.
 */
#include "app/VarnelApp.h"
#include "app/VisualStyle.h"
#include "window/VarnelDlg.h"

#include <QTimer>

int CVarnelApp::InitInstance(bool quitWhenShown)
{
    ApplyVisualStyle();
    CVarnelDlg dlg;
    InitUserSettings();
    dlg.OnInitDialog();
    if (quitWhenShown)
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.done(0); });
    dlg.exec();
    return 0;
}
