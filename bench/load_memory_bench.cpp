// Heap in use over many loads of one editor through its open-file dialog, offscreen: what a player
// who loads again and again would see the program grow by.
//   load_memory_bench [LOADS]
#include "tests/window_helpers.h"
#include "ui/editor_window.h"
#include "ui/editors.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>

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
    const korvalla::ui::Editor editor = korvalla::ui::findEditor("Snes2");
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
}
