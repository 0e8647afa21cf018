// bench_settings_roundtrip SETTINGS_FILE OUT_FOLDER [ROUNDS]
// Builds the main window (offscreen works), loads SETTINGS_FILE through the open path and writes it
// through the save path into OUT_FOLDER/config/setting.ini, printing the time of each step.
#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "window/VarnelDlg.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SETTINGS_FILE OUT_FOLDER [ROUNDS]\n", argv[0]);
        return 2;
    }
    const QString in = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    // Every modal dialog returns Accepted and every message box OK, so loading and saving run
    // without waiting for a person.
    ui::SetModalHook([](QDialog&) { return int(QDialog::Accepted); });  // the number prompt says yes
    ui::SetMessageBoxHook([](const QString&, const QString&, int) { return int(ui::IDOK); });

    QElapsedTimer t;
    // The build time covers the window's construction, the user settings and OnInitDialog
    // together.
    t.start();
    CVarnelDlg dlg;
    theApp.InitUserSettings();
    dlg.OnInitDialog();
    std::printf("main window built: %.2f ms\n", t.nsecsElapsed() / 1e6);

    const QString target = out + QStringLiteral("/config/setting.ini");
    // The config folder is made before the first commit writes into it.
    QDir().mkpath(out + QStringLiteral("/config"));
    double loadMs = 0, buildMs = 0, writeMs = 0;
    // Each round loads, builds and writes the same target again; step times are summed and divided
    // by the rounds, so loads of 2, 3 and 4 ms print 3.000.
    for (int i = 0; i < rounds; ++i) {
        t.restart();
        dlg.LoadSettingsFile(in);
        loadMs += t.nsecsElapsed() / 1e6;
        t.restart();
        const platform::ProfileDocument doc = dlg.BuildSettingsDocument(target);
        buildMs += t.nsecsElapsed() / 1e6;
        t.restart();
        QString error;
        // The first failed write ends the run with 1 and its error text.
        if (!doc.Commit(target, &error)) {
            std::fprintf(stderr, "write failed: %s\n", qPrintable(error));
            return 1;
        }
        writeMs += t.nsecsElapsed() / 1e6;
    }
    std::printf("load:  %.3f ms\npages: %.3f ms\nwrite: %.3f ms\n", loadMs / rounds, buildMs / rounds,
                writeMs / rounds);
    return 0;
}
