#include "core/live/retroarch_config.h"

#include <cstdlib>

namespace korvalla {

// RetroArch's folder in the player's application data, and the folder its setup installs to,
// where it keeps its configuration beside the program.
std::vector<std::filesystem::path> retroArchConfigurations()
{
    std::vector<std::filesystem::path> places;
    if (const wchar_t* data = _wgetenv(L"APPDATA"); data && *data)
        places.push_back(std::filesystem::path(data) / L"RetroArch" / L"retroarch.cfg");
    places.push_back(std::filesystem::path(L"C:\\RetroArch-Win64\\retroarch.cfg"));
    return places;
}

}  // namespace korvalla
