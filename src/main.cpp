#include "app/MasterNumber.h"
#include "app/NumberText.h"
#include "app/VarnelApp.h"
#include "app/VisualStyle.h"
#include "window/VarnelDlg.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Reads a number from standard input and prints the App.ini line that makes it the master number.
int PrintMasterHash()
{
    std::string line;
    std::getline(std::cin, line);
    const int n = LeadingInt(QString::fromStdString(line));
    if (n < 1000 || n > 99999999) {
        std::fprintf(stderr, "the number must be 1000 to 99999999\n");
        return 2;
    }
    std::printf("MasterNumberHash=%s\n", qPrintable(HashMasterNumber(std::uint32_t(n))));
    return 0;
}

// Starts the tool: the tool's visual style, the main window with every page, then the per-user folder and the
// language (no page needs them before the window initialises), and runs the window until it closes.
// `quitWhenShown` ends the program as soon as the window is shown.
int InitInstance(bool quitWhenShown)
{
    ApplyVisualStyle();
    CVarnelDlg dlg;
    theApp.InitUserSettings();
    dlg.OnInitDialog();
    if (quitWhenShown)
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.done(0); });
    dlg.exec();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    bool quitWhenShown = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hash-master-number") == 0) {
            QCoreApplication app(argc, argv);
            return PrintMasterHash();
        }
        if (std::strcmp(argv[i], "--quit-when-shown") == 0)
            quitWhenShown = true;
    }
    // The map dialog's browser shares the application's graphics contexts; this must precede the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return InitInstance(quitWhenShown);
}
