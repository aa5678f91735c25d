// Start-up time and peak memory of the program's windows beside a bare Qt window built the same
// way. One measurement per process, so each run starts cold in its own address space:
//   startup_bench bare|program time     milliseconds from main() to the first painted window
//   startup_bench bare|program memory   peak resident kilobytes once every window is painted
// ("program memory" opens all six editors beside the main window.)
#include "ui/editor_window.h"
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

const auto started = std::chrono::steady_clock::now();

long peakResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Counts the first paint of each watched window and quits once all of them have painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(int windows) : waiting_(windows) {}
    void watch(QWidget* window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            if (--waiting_ == 0)
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    int waiting_;
};

}  // namespace

int main(int argc, char* argv[])
{
    const std::string kind = argc > 1 ? argv[1] : "";
    const std::string measure = argc > 2 ? argv[2] : "";
    if ((kind != "bare" && kind != "program") || (measure != "time" && measure != "memory")) {
        std::fprintf(stderr, "usage: startup_bench bare|program time|memory\n");
        return 2;
    }
    QApplication application(argc, argv);

    const char* editorEntries[] = {"EditorNES3", "EditorNES2", "EditorNES1",
                                   "EditorNES0", "EditorSNES2", "EditorSNES1"};
    const bool allEditors = kind == "program" && measure == "memory";
    PaintWatch paints(allEditors ? 7 : 1);

    std::unique_ptr<QMainWindow> window;
    if (kind == "bare") {
        window = std::make_unique<QMainWindow>();
        window->setWindowTitle("Bare");
        window->setCentralWidget(new QLabel("Bare window"));
    } else {
        window = std::make_unique<korvalla::ui::MainWindow>();
    }
    paints.watch(window.get());
    window->show();
    if (allEditors) {
        for (const char* entry : editorEntries) {
            window->findChild<QAction*>(entry)->trigger();
            for (QWidget* top : QApplication::topLevelWidgets())
                if (qobject_cast<korvalla::ui::EditorWindow*>(top) && !top->property("watched").toBool()) {
                    top->setProperty("watched", true);
                    paints.watch(top);
                }
        }
    }
    QApplication::exec();

    if (measure == "time") {
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - started;
        std::printf("%.3f\n", elapsed.count());
    } else {
        std::printf("%ld\n", peakResidentKilobytes());
    }
    return 0;
}
