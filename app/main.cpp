#include "app/platform_choice.h"
#include "core/save_state_file.h"
#include "ui/main_window.h"
#include "ui/program.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Qt aborts with a long message when it finds no display; one line says it better.
    if (const auto problem = choosePlatform(argc, argv)) {
        std::fprintf(stderr, "korvalla-editor: %s\n", problem->c_str());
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
    return korvalla::ui::leaveProcess(application.exec());
}
