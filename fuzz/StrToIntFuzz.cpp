// Count-box conversion against a direct model of the accepted syntax.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rtl/Convert.h"
#include "rtl/Errors.h"

namespace {

// Optional spaces, optional sign, then decimal digits in the signed 32-bit range, or hex
// digits after $, x, X, 0x or 0X that fit 32 bits, negated modulo 2^32 after a minus.
bool Model(const std::string& s, std::int32_t& out)
{
    std::size_t i = s.find_first_not_of(' ');
    if (i == std::string::npos) return false;
    bool neg = false;
    // The index moves past the sign only when there is one, so a second sign stays in the body and
    // is refused as a non-digit.
    if (s[i] == '+' || s[i] == '-') neg = s[i++] == '-';
    std::string body = s.substr(i);
    int base = 10;
    if (!body.empty() && (body[0] == '$' || body[0] == 'x' || body[0] == 'X')) {
        base = 16;
        body.erase(0, 1);
    } else if (body.size() >= 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        base = 16;
        body.erase(0, 2);
    }
    // Catches a lone sign or bare prefix: "-", "$" and "0x" all end up here with nothing left to
    // convert.
    if (body.empty()) return false;
    for (const char c : body) {
        const bool digit = c >= '0' && c <= '9';
        const bool hex = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit && !(base == 16 && hex)) return false;
    }
    // Leading zeros must not count towards the length limit below; a body of zeros alone keeps
    // one, so "0000" gives 0.
    const std::size_t first = body.find_first_not_of('0');
    const std::string digits = first == std::string::npos ? "0" : body.substr(first);
    // Ten decimal digits are at most 9999999999, so strtoull cannot saturate and the range check
    // below sees the true value.
    if (digits.size() > (base == 16 ? 8u : 10u)) return false;
    const unsigned long long v = std::strtoull(digits.c_str(), nullptr, base);
    if (base == 16) {
        std::uint32_t bits = static_cast<std::uint32_t>(v);
        // Unsigned subtraction wraps, so "-$1" gives 0xFFFFFFFF, which is -1, and "-$FFFFFFFF"
        // gives 1.
        if (neg) bits = 0u - bits;
        out = static_cast<std::int32_t>(bits);
        return true;
    }
    if (v > (neg ? 2147483648ull : 2147483647ull)) return false;
    // Negating in 64 bits lets "-2147483648" through without overflow.
    out = static_cast<std::int32_t>(neg ? -static_cast<long long>(v) : static_cast<long long>(v));
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built from pointer and size, so zero bytes in the input stay part of the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::int32_t expected = 0;
    const bool ok = Model(text, expected);
    try {
        const std::int32_t got = rtl::StrToInt(text);
        if (!ok || got != expected) std::abort();
    } catch (const rtl::EConvertError& e) {
        if (ok) std::abort();
        if (e.Message() != "'" + text + "' ist kein gültiger Integerwert") std::abort();
    }
    return 0;
}
