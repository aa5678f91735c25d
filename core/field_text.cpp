#include "core/field_text.h"

#include "core/quoted.h"

namespace korvalla {

std::string byteToText(Byte value)
{
    return std::to_string(value);
}

ByteTextError::ByteTextError(std::string_view text)
    : std::invalid_argument(quoted(text).append(" is not a number from 0 to 255"))
{
}

[[gnu::hot]] Byte textToByte(std::string_view text)
{
    if (text.empty())
        throw ByteTextError(text);
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            throw ByteTextError(text);
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Tested after each digit, so `value` never exceeds 2559 and a long text cannot overflow
        // it.
        if (value > 255)
            throw ByteTextError(text);
    }
    return static_cast<Byte>(value);
}

bool keepsToOneTypedCharacter(std::u16string_view before, std::u16string_view after)
{
    if (after.size() <= 1)
        return true;
    if (after.size() >= before.size())
        return false;
    // A deletion: `after` is `before` with one stretch of characters taken out.
    std::size_t prefix = 0;
    while (prefix < after.size() && after[prefix] == before[prefix])
        ++prefix;
    return after.substr(prefix) == before.substr(before.size() - (after.size() - prefix));
}

}  // namespace korvalla
