// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/convert.h"

#include <charconv>
#include <string>
#include <system_error>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

[[noreturn]] void Fail(std::string_view text, const char *what) {
    throw ConvertError("'" + std::string(text) + "' is not a valid " + what + " value");
}

// Length of the decimal separator that starts `rest`, or 0.
std::size_t SeparatorAt(std::string_view rest, std::string_view userSeparator) {
    if (!rest.empty() && (rest.front() == ',' || rest.front() == '.'))
        return 1;
    if (!userSeparator.empty() && rest.substr(0, userSeparator.size()) == userSeparator)
        return userSeparator.size();
    return 0;
}

// Rewrites the text in the form std::from_chars reads ("-12.5e3"), or returns
// nothing when it is not a number.
std::optional<std::string> NormalizeReal(std::string_view text, std::string_view userSeparator) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    const std::string_view s = text.substr(first, last - first);

    std::string out;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-')
            out += '-';
        ++i;
    }
    std::size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) {
        out += s[i++];
        ++digits;
    }
    if (const std::size_t sep = SeparatorAt(s.substr(i), userSeparator); sep > 0) {
        out += '.';
        i += sep;
        while (i < s.size() && IsDigit(s[i])) {
            out += s[i++];
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        out += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            out += s[i++];
        std::size_t expDigits = 0;
        while (i < s.size() && IsDigit(s[i])) {
            out += s[i++];
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    return out;
}

} // namespace

double StrToFloat(std::string_view text, std::string_view userSeparator) {
    const std::optional<std::string> normalized = NormalizeReal(text, userSeparator);
    if (!normalized)
        Fail(text, "floating point");
    double value = 0;
    const char *begin = normalized->data();
    const char *end = begin + normalized->size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end)
        Fail(text, "floating point");
    return value;
}

std::optional<int> TryStrToInt(std::string_view text) {
    std::string_view digits = text;
    // Blanks around the number are accepted, as they are around a real number.
    while (!digits.empty() && IsBlank(digits.front()))
        digits.remove_prefix(1);
    while (!digits.empty() && IsBlank(digits.back()))
        digits.remove_suffix(1);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return std::nullopt;
    for (const char c : digits)
        if (!IsDigit(c))
            return std::nullopt;
    long long magnitude = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ec != std::errc() || ptr != digits.data() + digits.size())
        return std::nullopt;
    const long long value = negative ? -magnitude : magnitude;
    if (value < -2147483648LL || value > 2147483647LL)
        return std::nullopt;
    return static_cast<int>(value);
}

int StrToInt(std::string_view text) {
    const std::optional<int> value = TryStrToInt(text);
    if (!value)
        Fail(text, "integer");
    return *value;
}
