#pragma once

#include <string>
#include <string_view>

namespace korvalla {

// A name or a text in double quotes, as the messages show them.
inline std::string quoted(std::string_view text)
{
    std::string result(1, '"');
    result.append(text).push_back('"');
    return result;
}

}  // namespace korvalla
