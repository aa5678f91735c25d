#pragma once

#include <filesystem>
#include <string>

namespace korvalla {

// A file's name as the engine keeps it (the file system's own bytes on Linux, UTF-8 on Windows) as
// a path of the standard library's, whose calls would read a plain string in the ANSI code page
// on Windows; and back. Each platform's file calls define them.
std::filesystem::path platformPath(const std::string& name);
std::string nameOfPath(const std::filesystem::path& path);

}  // namespace korvalla
