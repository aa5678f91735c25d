/*
 * Lists the paths where RetroArch may keep retroarch.cfg on Linux, built from the environment
 * without a look at whether they exist.
 */
#include "core/live/retroarch_config.h"

#include <cstdlib>

namespace korvalla {

// RetroArch's own folder under the XDG configuration folder, and the Flatpak's.
std::vector<std::filesystem::path> retroArchConfigurations()
{
    std::vector<std::filesystem::path> places;
    const char* home = std::getenv("HOME");
    // An empty variable counts as unset. XDG_CONFIG_HOME replaces ~/.config but leaves the Flatpak
    // path alone; with neither variable set, the list is empty.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config)
        places.push_back(std::filesystem::path(config) / "retroarch" / "retroarch.cfg");
    else if (home && *home)
        places.push_back(std::filesystem::path(home) / ".config" / "retroarch" / "retroarch.cfg");
    if (home && *home)
        places.push_back(std::filesystem::path(home) / ".var" / "app" / "org.libretro.RetroArch" / "config" /
                         "retroarch" / "retroarch.cfg");
    return places;
}

}  // namespace korvalla
