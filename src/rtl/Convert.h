#pragma once
#include <cstdint>
#include <string>

namespace rtl {

// Decimal text of an integer, as the value labels show it.
std::string IntToStr(std::int64_t value);

// Optional leading spaces, an optional sign, then decimal digits within the signed
// 32-bit range, or hexadecimal digits after "$", "x" or "0x" (any case of x) that
// fit in 32 bits, read as a signed 32-bit pattern. Nothing may follow.
// Throws EConvertError "'<text>' ist kein gültiger Integerwert" otherwise.
std::int32_t StrToInt(const std::string& text);

// The same syntax without the exception; false when the text is not accepted.
bool TryStrToInt(const std::string& text, std::int32_t& value);

} // namespace rtl
