#include "core/save_state_file.h"
#include "ui/main_window.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    // Qt aborts with a long message when it finds no display; one line says it better.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "korvalla-editor: no display to show the windows on (DISPLAY is not set)\n");
        return 1;
    }
    korvalla::ignoreFileSizeLimitSignal();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvalla-editor"));
    QApplication::setApplicationVersion(QStringLiteral(KORVALLA_VERSION));
    QApplication::setOrganizationDomain(QStringLiteral("korvalla.org"));
    QGuiApplication::setDesktopFileName(QStringLiteral(KORVALLA_APP_ID));
    korvalla::ui::MainWindow window;
    window.show();
    return application.exec();
}
