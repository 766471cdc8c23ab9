// Checks KeyTextToInt against a reference parser written straight from the key grammar, with
// 64-bit arithmetic and no shortcuts, and the key check against the value it gives.
#include "cipher/shift_cipher.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// An empty result means refused. "-$1F" gives sign -1, base 16 and digits "1F", so -31. Only
// leading blanks are skipped; one after the digits is refused.
std::optional<std::int32_t> referenceParse(const std::string &s)
{
    std::size_t i = s.find_first_not_of(' ');
    if (i == std::string::npos)
        return std::nullopt;
    int sign = 1;
    if (s[i] == '+' || s[i] == '-') {
        sign = s[i] == '-' ? -1 : 1;
        ++i;
    }
    const std::string rest = s.substr(i);
    std::string digits;
    int base = 10;
    // None of these begins another, so their order does not matter. A lone "$" leaves no digits
    // and is refused below.
    for (const char *prefix : {"0x", "0X", "$", "x", "X"}) {
        if (rest.rfind(prefix, 0) == 0) {
            base = 16;
            digits = rest.substr(std::string(prefix).size());
            break;
        }
    }
    if (base == 10)
        digits = rest;
    if (digits.empty())
        return std::nullopt;
    // Also refuses a second sign or a NUL byte, so strtoull sees nothing but digits.
    const std::string allowed = base == 16 ? "0123456789abcdefABCDEF" : "0123456789";
    if (digits.find_first_not_of(allowed) != std::string::npos)
        return std::nullopt;
    // Strip leading zeros so that the length alone bounds the value.
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    digits = firstNonZero == std::string::npos ? "0" : digits.substr(firstNonZero);
    // Ten digits fit 64 bits in either base, so strtoull cannot overflow; anything longer is past
    // 32 bits anyway.
    if (digits.size() > 10)
        return std::nullopt;
    const unsigned long long magnitude = std::strtoull(digits.c_str(), nullptr, base);
    // Hexadecimal may fill all 32 bits: "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1. Negating
    // unsigned bits wraps instead of overflowing.
    if (base == 16) {
        if (magnitude > 0xFFFFFFFFull)
            return std::nullopt;
        std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
        if (sign < 0)
            bits = ~bits + 1u;
        return static_cast<std::int32_t>(bits);
    }
    // "-2147483648" fits while "2147483648" does not.
    if (magnitude > (sign < 0 ? 2147483648ull : 2147483647ull))
        return std::nullopt;
    return static_cast<std::int32_t>(sign * static_cast<long long>(magnitude));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string keyText(reinterpret_cast<const char *>(data), size);
    const std::optional<std::int32_t> expected = referenceParse(keyText);
    std::optional<std::int32_t> got;
    try {
        got = KeyTextToInt(keyText);
    } catch (const EConvertError &e) {
        if (e.message() != "'" + keyText + "' is not a valid integer value")
            std::abort();
    }
    // Two empty optionals are equal, so a text refused by both passes.
    if (got != expected)
        std::abort();

    if (keyText.empty()) {
        if (CheckKeyText(keyText).message() != kMsgEmptyKey)
            std::abort();
        return 0;
    }
    try {
        const KeyCheckResult result = CheckKeyText(keyText);
        const bool shouldAccept = got && *got >= kMinKey && *got <= kMaxKey;
        // Text that is no number must throw, so returning at all is a failure there; a number out
        // of range comes back as a refusal.
        if (!got || result.accepted() != shouldAccept || (shouldAccept && result.key() != *got))
            std::abort();
    } catch (const EConvertError &) {
        if (got)
            std::abort();
    }
    return 0;
}
