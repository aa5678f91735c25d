// Heap in use over many loads of one editor through its open-file dialog, offscreen: what a player
// who loads again and again would see the program grow by. Then the processor time the program
// spends, with its dialog hidden, while another program changes files in the save state's folder.
//   load_memory_bench [LOADS]
#include "tests/window_helpers.h"
#include "ui/editor_window.h"
#include "layouts/editors.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The offscreen platform warns on every dialog that it cannot raise windows or grab the keyboard.
void dropWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtWarningMsg)
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

std::size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Milliseconds of processor time the program spends per second while another process changes
// `perSecond` files a second in `folder`, for three seconds.
double busyWhileFilesChange(const QString& folder, int perSecond)
{
    constexpr int seconds = 3;
    const pid_t changer = fork();
    if (changer == 0) {
        for (int i = 0; i < perSecond * seconds; ++i) {
            std::ofstream(folder.toStdString() + "/changing-" + std::to_string(i % 20)) << i;
            std::this_thread::sleep_for(std::chrono::microseconds(1'000'000 / perSecond));
        }
        _exit(0);
    }
    const double before = processorSeconds();
    QEventLoop idle;
    QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
    idle.exec();
    const double used = processorSeconds() - before;
    waitpid(changer, nullptr, 0);
    return used * 1000 / seconds;
}

}  // namespace

int main(int argc, char* argv[])
{
    const int loads = argc > 1 ? std::atoi(argv[1]) : 1500;
    // Qt keeps the dialog's history in the configuration folder: a private one, removed at the end.
    QTemporaryDir home;
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        qputenv(folder, home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropWarnings);
    QApplication application(argc, argv);

    const QString state = home.filePath("super2.zs1");
    std::ofstream(state.toStdString(), std::ios::binary) << std::string(0x1100, '\x07');
    const korvalla::layouts::Editor editor = korvalla::layouts::findEditor("Snes2");
    korvalla::ui::EditorWindow window(editor.definition, editor.layout);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    auto* load = window.findChild<QAction*>("MenuFileLoad");
    auto loadOnce = [&] { korvalla::testing::answerFileDialog([&] { load->trigger(); }, state); };

    for (int i = 0; i < 20; ++i)  // the dialog, its model and the font caches are made once
        loadOnce();
    const std::size_t before = heapInUse();
    for (int i = 0; i < loads; ++i)
        loadOnce();
    const std::size_t after = heapInUse();
    std::printf("heap in use after 20 loads: %.1f KiB; after %d more: %.1f KiB; %+.2f KiB per load\n",
                before / 1024.0, loads, after / 1024.0,
                (double(after) - double(before)) / 1024.0 / loads);
    for (const int perSecond : {10, 50})
        std::printf("with the dialog hidden, %d files a second changing in its folder: %.1f ms of processor time a second\n",
                    perSecond, busyWhileFilesChange(home.path(), perSecond));
}
