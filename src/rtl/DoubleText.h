#pragma once
#include <string>
#include <string_view>

namespace rtl {

// The shortest text that reads back as exactly `v`, in fixed or scientific form, whichever is
// shorter (fixed on a tie): what std::to_chars writes for a double without a format.
std::string ShortestText(double v);

// The same, built from printf and strtod alone, for standard libraries that cannot write
// doubles with std::to_chars (the WebAssembly one); ShortestText uses it there.
std::string ShortestTextPortable(double v);

// The whole text as a double, in the syntax std::from_chars reads: an optional minus, digits
// with an optional point and exponent, "inf", "infinity" or "nan" in any case; no plus sign,
// no spaces, no hexadecimal. False when the text is anything else.
bool ReadDouble(std::string_view text, double& v);

// The same, by strtod after checking that syntax, for the libraries of ShortestTextPortable.
bool ReadDoublePortable(std::string_view text, double& v);

} // namespace rtl
