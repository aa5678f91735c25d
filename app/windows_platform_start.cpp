#include "app/platform_start.h"

#include <shobjidl.h>
#include <windows.h>

// Windows always has its one desktop. The program's id groups its windows in the task bar.
std::optional<std::string> startOnPlatform(int, char*[])
{
    ::SetCurrentProcessExplicitAppUserModelID(L"" KORVALLA_APP_ID);
    // Held until the program ends: the setup and the uninstaller look for it, since the files of
    // a running program can be neither replaced nor removed.
    ::CreateMutexW(nullptr, FALSE, L"" KORVALLA_APP_ID);
    return std::nullopt;
}
