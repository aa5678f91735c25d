#include "app/platform_start.h"

#include <QFileInfo>
#include <QLibraryInfo>

#include <cstdlib>
#include <cstring>

namespace {

bool isSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

}  // namespace

std::optional<std::string> startOnPlatform(int argc, char* argv[])
{
    if (isSet("QT_QPA_PLATFORM"))
        return std::nullopt;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return std::nullopt;

    const bool x11 = isSet("DISPLAY"), wayland = isSet("WAYLAND_DISPLAY");
    if (x11 && wayland) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return std::nullopt;
    }
    if (wayland) {
        // Without its Wayland platform, Qt would abort with a long message of its own.
        const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                               QStringLiteral("/platforms/libqwayland-generic.so");
        if (!QFileInfo::exists(plugin))
            return "this Wayland session offers no X server, and Qt's Wayland platform is not "
                   "installed (Debian's package qt6-wayland)";
        return std::nullopt;
    }
    if (!x11)
        return "no display to show the windows on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return std::nullopt;
}
