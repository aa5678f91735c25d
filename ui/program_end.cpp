#include "ui/program_end.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace korvalla::ui {

void endProgram()
{
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

int leaveProcess(int status)
{
    // Qt 6.4's Wayland platform now and then deadlocks as it disconnects: its reading thread
    // waits for a read that the main thread prepared and no longer makes, and the process stays
    // on with no window. Nothing is left to write by then (a save is on disk before it is
    // reported), so on Wayland the process ends without that teardown.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

}  // namespace korvalla::ui
