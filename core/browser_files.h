#pragma once

#include "core/save_state_file.h"

#include <cstdint>
#include <string>

namespace korvalla {

// In the browser the engine's files are the page's: it puts the bytes of the file the player
// chose here before each action and writes what the action left back to that file (or offers it
// as a download). The engine reads and writes them through its usual file calls.

// Each editor window's files lie in a folder of its own, so that two windows with files of the
// same name never take each other's for theirs. The calls below and the file calls use the
// folder chosen last.
void useBrowserFolder(std::uint64_t folder);
// Forgets the folder and every file in it.
void dropBrowserFolder(std::uint64_t folder);

// Puts `bytes` under `name`, as the player's file holds them now, last modified at `modified`
// (nanoseconds since the epoch). A file that already holds these bytes keeps what the engine knows
// of it; other bytes or another time make it a changed file, as another program's write would.
void putBrowserFile(const std::string& name, std::vector<Byte> bytes, std::int64_t modified);
// The bytes under `name`; none where no such file is.
const std::vector<Byte>* browserFile(const std::string& name);
// Forgets the file under `name`.
void dropBrowserFile(const std::string& name);

}  // namespace korvalla
