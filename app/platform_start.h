#pragma once

#include <optional>
#include <string>

// What the program does on its platform before Qt starts. On Linux it chooses how the windows
// reach the screen: on a Wayland session that also offers an X server (XWayland) the program runs
// through X, where its windows keep their places, their task-bar flags and their fixed sizes; a
// platform the user chose (QT_QPA_PLATFORM or -platform) is left as it is. On Windows it names
// the program to the shell. Gives what to tell the user when there is no display to use.
std::optional<std::string> startOnPlatform(int argc, char* argv[]);
