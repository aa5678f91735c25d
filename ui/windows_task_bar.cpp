#include "ui/task_bar.h"

#include <QWidget>
#include <QWindow>

#include <shobjidl.h>
#include <windows.h>

namespace korvalla::ui {

void keepOutOfTaskBar(QWidget* window)
{
    // The shell adds a button for every window that shows, so it is taken away after each showing.
    // Qt has already started COM on this thread for drag and drop.
    window->winId();
    QWindow* handle = window->windowHandle();
    QObject::connect(handle, &QWindow::visibleChanged, window, [handle](bool visible) {
        if (!visible)
            return;
        ITaskbarList* taskBar = nullptr;
        if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&taskBar))))
            return;
        if (SUCCEEDED(taskBar->HrInit()))
            taskBar->DeleteTab(reinterpret_cast<HWND>(handle->winId()));
        taskBar->Release();
    });
}

}  // namespace korvalla::ui
