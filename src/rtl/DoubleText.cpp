#include "DoubleText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace rtl {

namespace {

bool ReadsBack(const std::string& text, double v)
{
    return std::strtod(text.c_str(), nullptr) == v;
}

// "d.ddde±x" with `digits` significant digits, rounded to nearest.
std::string Scientific(double v, int digits)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, v);
    return buffer;
}

// The digits string of a scientific text one unit up or down in its last place, with the
// exponent it then has; empty when that leaves the digits' length.
std::string Nudged(const std::string& digits, int& exponent, int step)
{
    std::string d = digits;
    int at = static_cast<int>(d.size()) - 1;
    if (step > 0) {
        while (at >= 0 && d[static_cast<std::size_t>(at)] == '9') d[static_cast<std::size_t>(at--)] = '0';
        if (at < 0) {
            d.insert(d.begin(), '1');
            d.pop_back();
            ++exponent;
        } else {
            ++d[static_cast<std::size_t>(at)];
        }
    } else {
        while (at >= 0 && d[static_cast<std::size_t>(at)] == '0') d[static_cast<std::size_t>(at--)] = '9';
        if (at < 0) return {};
        --d[static_cast<std::size_t>(at)];
        if (d[0] == '0') {
            if (d.size() == 1) return {};
            d.erase(d.begin());
            d.push_back('9');
            --exponent;
        }
    }
    return d;
}

std::string AsScientific(const std::string& digits, int exponent, bool negative)
{
    std::string s = negative ? "-" : "";
    s.push_back(digits[0]);
    if (digits.size() > 1) s.append(".").append(digits, 1);
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return s.append(e);
}

std::string AsFixed(double v, const std::string& digits, int exponent, bool negative)
{
    std::string s = negative ? "-" : "";
    const int count = static_cast<int>(digits.size());
    if (exponent < 0) {
        s.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
    } else if (exponent + 1 >= count) {
        // Of the texts of this length that read back, the fixed form takes the nearest: the
        // whole number itself rather than its digits padded with zeros.
        char whole[320];
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(v));
        s.append(whole);
    } else {
        const auto point = static_cast<std::size_t>(exponent + 1);
        s.append(digits, 0, point).append(".").append(digits, point);
    }
    return s;
}

// The significant digits (no trailing zeros) and decimal exponent of the shortest text that
// reads back as v; among texts of that length, the one nearest v.
void ShortestDigits(double v, std::string& digits, int& exponent)
{
    for (int count = 1; count <= 17; ++count) {
        const std::string s = Scientific(v, count);
        const std::size_t e = s.find('e');
        std::string d;
        for (std::size_t k = 0; k < e; ++k)
            if (std::isdigit(static_cast<unsigned char>(s[k]))) d += s[k];
        const int x = std::atoi(s.c_str() + e + 1);
        // The nearest text of `count` digits may fall just outside v's interval where the
        // interval is narrower on its side (at a power of two) while its neighbour on the
        // other side lies inside.
        const bool negative = std::signbit(v);
        int bestExponent = x;
        std::string best;
        if (ReadsBack(s, v)) {
            best = d;
        } else {
            for (const int step : {1, -1}) {
                int nx = x;
                const std::string n = Nudged(d, nx, step);
                if (!n.empty() && ReadsBack(AsScientific(n, nx, negative), v)) {
                    best = n;
                    bestExponent = nx;
                    break;
                }
            }
        }
        if (!best.empty()) {
            while (best.size() > 1 && best.back() == '0') best.pop_back();
            digits = best;
            exponent = bestExponent;
            return;
        }
    }
}

} // namespace

std::string ShortestTextPortable(double v)
{
    if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    std::string digits;
    int exponent = 0;
    ShortestDigits(v, digits, exponent);
    const bool negative = std::signbit(v);
    const std::string fixed = AsFixed(v, digits, exponent, negative);
    const std::string scientific = AsScientific(digits, exponent, negative);
    return scientific.size() < fixed.size() ? scientific : fixed;
}

// The WebAssembly build's library has std::to_chars and std::from_chars for integers only.
std::string ShortestText(double v)
{
#ifdef __EMSCRIPTEN__
    return ShortestTextPortable(v);
#else
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    return std::string(buffer, end);
#endif
}

bool ReadDoublePortable(std::string_view text, double& v)
{
    std::size_t at = 0;
    if (at < text.size() && text[at] == '-') ++at;
    const auto lower = [&](std::size_t from) {
        std::string s(text.substr(from));
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string word = lower(at);
    bool special = word == "inf" || word == "infinity" || word == "nan";
    if (!special && word.size() > 5 && word.compare(0, 4, "nan(") == 0 && word.back() == ')') {
        special = true;
        for (std::size_t k = 4; k + 1 < word.size(); ++k)
            if (!std::isalnum(static_cast<unsigned char>(word[k])) && word[k] != '_') special = false;
    }
    if (!special) {
        const auto digitsFrom = [&](std::size_t& k) {
            const std::size_t start = k;
            while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) ++k;
            return k - start;
        };
        std::size_t mantissa = digitsFrom(at);
        if (at < text.size() && text[at] == '.') {
            ++at;
            mantissa += digitsFrom(at);
        }
        if (mantissa == 0) return false;
        if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            ++at;
            if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
            if (digitsFrom(at) == 0) return false;
        }
        if (at != text.size()) return false;
    }
    const std::string copy(text);
    v = std::strtod(copy.c_str(), nullptr);
    return true;
}

bool ReadDouble(std::string_view text, double& v)
{
#ifdef __EMSCRIPTEN__
    return ReadDoublePortable(text, v);
#else
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    return error == std::errc() && end == text.data() + text.size();
#endif
}

} // namespace rtl
