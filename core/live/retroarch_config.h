#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <vector>

namespace korvalla {

// The port that a RetroArch configuration's text gives its network commands
// (network_cmd_port = "55400"), if it gives one.
std::optional<std::uint16_t> portInConfiguration(std::istream& text);

// Where RetroArch keeps the player's configuration on this platform, the likeliest first; each
// platform has its own.
std::vector<std::filesystem::path> retroArchConfigurations();

// The port of the first of those configurations that exists and gives one.
std::optional<std::uint16_t> configuredRetroArchPort();

}  // namespace korvalla
