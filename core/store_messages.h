#pragma once

#include "core/quoted.h"

#include <cstdint>
#include <string>

namespace korvalla {

// The system's own words stay, after what they mean for the save.
inline std::string readOnly(const std::string& path, const std::string& refusal)
{
    return quoted(path) + " can only be read, so nothing was written (" + refusal + ").";
}

// A file that would be read whole for an emulator's state, and is far too long to be one.
inline std::string tooLongForAState(const std::string& path, std::uint64_t length)
{
    return quoted(path) + " is larger than any emulator's save state (" + std::to_string(length) + " bytes).";
}

// A new file takes the place of one name of a state; its other names would keep what it held.
inline std::string hasOtherNames(const std::string& path, std::uint64_t links, const std::string& action,
                                 const std::string& kept)
{
    return quoted(path) + " has " + std::to_string(links) + " names (hard links), and " + action +
           " puts a new file in the place of one of them, which would leave the others with the " + kept + ".";
}

inline std::string changedSince(const std::string& path)
{
    return "Could not undo the save into " + quoted(path) +
           ": the file has changed since (the emulator or another window saved into it). Nothing was written.";
}

}  // namespace korvalla
