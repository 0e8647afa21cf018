// The baseline of the start-up benchmark: an empty Qt dialog shown and closed at once.
#include <QApplication>
#include <QDialog>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dlg;
    dlg.resize(740, 540);
    QTimer::singleShot(0, &dlg, [&dlg] { dlg.done(0); });
    dlg.exec();
    return 0;
}
