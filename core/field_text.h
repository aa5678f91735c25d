#pragma once

#include "core/file_calls.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace korvalla {

// A field's byte as its box shows it, and back.

// Decimal digits, no sign, no leading zeros: 0 -> "0", 255 -> "255".
std::string byteToText(Byte value);

// Thrown by textToByte for a text that does not name a byte.
class ByteTextError : public std::invalid_argument {
public:
    explicit ByteTextError(std::string_view text);
};

// Accepts one or more ASCII digits naming 0 to 255; leading zeros are allowed ("05" is 5), since
// deleting the first digit of a loaded "105" leaves one.
Byte textToByte(std::string_view text);

}  // namespace korvalla
