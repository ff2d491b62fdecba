/*
 * Turns integers into text and text into signed 32-bit integers, and finishes messages for the
 * error box. TryStrToInt does all the parsing and answers false on bad text; StrToInt calls it and
 * turns that false into an exception quoting the text.
 */
#include "Convert.h"

#include "Errors.h"

namespace rtl {

std::string IntToStr(std::int64_t value)
{
    return std::to_string(value);
}

static int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Assigns value only on success, so the caller's variable keeps its content when the result is
// false.
bool TryStrToInt(const std::string& text, std::int32_t& value)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == n) return false; // no digits
    std::uint64_t acc = 0;
    if (hex) {
        for (; i < n; ++i) {
            const int d = HexDigit(text[i]);
            if (d < 0) return false;
            acc = acc * 16u + static_cast<std::uint64_t>(d);
            // Tested after every digit, so acc is at most 0xFFFFFFFF before the next
            // multiplication and cannot overflow 64 bits.
            if (acc > 0xFFFFFFFFull) return false;
        }
        // The pattern is read as signed 32 bits; a minus sign negates it modulo 2^32.
        std::uint32_t bits = static_cast<std::uint32_t>(acc);
        if (negative) bits = 0u - bits;
        value = static_cast<std::int32_t>(bits);
        return true;
    }
    const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        acc = acc * 10u + static_cast<std::uint64_t>(c - '0');
        if (acc > limit) return false;
    }
    // Negated in 64 bits, since the 2147483648 of "-2147483648" has no positive 32-bit form.
    value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(acc)) : static_cast<std::int32_t>(acc);
    return true;
}

std::int32_t StrToInt(const std::string& text)
{
    std::int32_t value = 0;
    if (!TryStrToInt(text, value)) throw EConvertError("'" + text + "' ist kein gültiger Integerwert");
    return value;
}

std::string BoxMessage(const std::string& message)
{
    // Compared as unsigned, so bytes from 0x80 up also gain a stop; "?" becomes "?." while "!",
    // which sorts before '.', stays.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

} // namespace rtl
