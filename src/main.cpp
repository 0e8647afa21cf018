#include "app/VarnelApp.h"

#include <QApplication>
#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    bool quitWhenShown = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--quit-when-shown") == 0)
            quitWhenShown = true;
    return theApp.InitInstance(quitWhenShown);
}
