#pragma once

#include <string>

namespace korvalla::web {

// The main window's layout and every editor (its game's table joined with its window's layout)
// as JSON, for the page to build its windows from: the same data the desktop windows read.
std::string describeWindows();

}  // namespace korvalla::web
