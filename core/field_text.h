#pragma once

#include "core/file_calls.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace korvalla {

// A field's byte as its box shows it, and back, and the edits its box takes.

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

// Whether an edit of a field box's text from `before` to `after` keeps to the box's one typed
// character: a value the program put in may be longer, and may be shortened (255 -> 25), and a
// text of one character may replace it, but nothing lengthens it. The texts are UTF-16, as the
// toolkits hold them, so that every front end counts the same characters.
bool keepsToOneTypedCharacter(std::u16string_view before, std::u16string_view after);

}  // namespace korvalla
