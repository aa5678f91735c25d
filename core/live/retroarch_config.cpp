/*
 * Finds the port of RetroArch's network commands in its configuration files, in the order
 * retroArchConfigurations gives. A file that cannot be opened, or that gives no usable port,
 * passes the search on to the next.
 */
#include "core/live/retroarch_config.h"

#include <charconv>
#include <fstream>
#include <string>

namespace korvalla {

std::optional<std::uint16_t> portInConfiguration(std::istream& text)
{
    for (std::string line; std::getline(text, line);) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals);
        // For a key of blanks alone, npos + 1 wraps to 0 and the whole key is erased.
        key.erase(key.find_last_not_of(" \t") + 1);
        key.erase(0, key.find_first_not_of(" \t"));
        if (key != "network_cmd_port")
            continue;
        std::string value = line.substr(equals + 1);
        const std::size_t first = value.find_first_not_of(" \t\"");
        // The carriage return is what getline leaves of a Windows line end.
        const std::size_t last = value.find_last_not_of(" \t\"\r");
        if (first == std::string::npos || last < first)
            return std::nullopt;
        value = value.substr(first, last - first + 1);
        unsigned port = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
        // The whole value must be a number from 1 to 65535. One such as "55400x" ends the search
        // in this text, without a look at later lines.
        if (error != std::errc() || end != value.data() + value.size() || port == 0 || port > 65535)
            return std::nullopt;
        return static_cast<std::uint16_t>(port);
    }
    return std::nullopt;
}

std::optional<std::uint16_t> configuredRetroArchPort()
{
    for (const std::filesystem::path& path : retroArchConfigurations()) {
        std::ifstream text(path);
        if (!text)
            continue;
        if (const auto port = portInConfiguration(text))
            return port;
    }
    return std::nullopt;
}

}  // namespace korvalla
