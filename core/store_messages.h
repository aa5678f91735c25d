#pragma once

#include <string>

namespace korvalla {

inline std::string quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

// The system's own words stay, after what they mean for the save.
inline std::string readOnly(const std::string& path, const std::string& refusal)
{
    return quoted(path) + " can only be read, so nothing was written (" + refusal + ").";
}

inline std::string changedSince(const std::string& path)
{
    return "Could not undo the save into " + quoted(path) +
           ": the file has changed since (the emulator or another window saved into it). Nothing was written.";
}

}  // namespace korvalla
