#include "cipher/shift_cipher.h"

#include "cipher/byte_add.h"

#include <cstddef>
#include <string_view>
#include <utility>

KeyCheckResult KeyCheckResult::accept(std::int32_t key)
{
    KeyCheckResult result;
    result.m_accepted = true;
    result.m_key = key;
    return result;
}

KeyCheckResult KeyCheckResult::reject(std::string message)
{
    KeyCheckResult result;
    result.m_message = std::move(message);
    return result;
}

namespace {

[[noreturn]] void throwNotAnInteger(const std::string &keyText)
{
    // Built in one block of its final size: the key text may be hundreds of megabytes, and
    // growing by concatenation would hold two copies of it at once.
    static constexpr std::string_view kOpen = "'";
    static constexpr std::string_view kClose = "' is not a valid integer value";
    std::string message;
    message.reserve(kOpen.size() + keyText.size() + kClose.size());
    message.append(kOpen).append(keyText).append(kClose);
    throw EConvertError(std::move(message));
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::int32_t KeyTextToInt(const std::string &keyText)
{
    const std::size_t n = keyText.size();
    std::size_t i = 0;
    while (i < n && keyText[i] == ' ')
        ++i;

    bool negative = false;
    // One sign at most: in "+-5" the "-" is left for the digit loop, which throws.
    if (i < n && (keyText[i] == '+' || keyText[i] == '-')) {
        negative = keyText[i] == '-';
        ++i;
    }

    bool hex = false;
    if (i < n && (keyText[i] == '$' || keyText[i] == 'x' || keyText[i] == 'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < n && keyText[i] == '0' && (keyText[i + 1] == 'x' || keyText[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }

    // Reached by "", "-", "$" and "0x", which would otherwise pass as 0.
    if (i == n)
        throwNotAnInteger(keyText); // no digits at all

    std::uint64_t magnitude = 0;
    if (hex) {
        for (; i < n; ++i) {
            const int digit = hexDigitValue(keyText[i]);
            if (digit < 0)
                throwNotAnInteger(keyText);
            magnitude = magnitude * 16 + static_cast<unsigned>(digit);
            // Checked after each digit, so the 64-bit magnitude cannot overflow however long the
            // text is.
            if (magnitude > 0xFFFFFFFFu)
                throwNotAnInteger(keyText);
        }
        // The 32 bits are two's complement; "-" negates them modulo 2^32.
        auto bits = static_cast<std::uint32_t>(magnitude);
        // "-$1" gives 0xFFFFFFFF, which is -1, the same as "$FFFFFFFF".
        if (negative)
            bits = 0u - bits;
        return static_cast<std::int32_t>(bits);
    }

    // The negative side reaches one further: "-2147483648" is taken, "2147483648" is not.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    for (; i < n; ++i) {
        const char c = keyText[i];
        if (c < '0' || c > '9')
            throwNotAnInteger(keyText);
        magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
        if (magnitude > limit)
            throwNotAnInteger(keyText);
    }
    const auto value = static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(negative ? -value : value);
}

KeyCheckResult CheckKeyText(const std::string &keyText)
{
    if (keyText.empty())
        return KeyCheckResult::reject(kMsgEmptyKey);
    const std::int32_t value = KeyTextToInt(keyText);
    // Hexadecimal keys with the top bit set are negative here: "$FFFFFFFF" is rejected as too
    // small, not too large.
    if (value > kMaxKey)
        return KeyCheckResult::reject(kMsgKeyTooLarge);
    if (value < kMinKey)
        return KeyCheckResult::reject(kMsgKeyTooSmall);
    return KeyCheckResult::accept(value);
}

std::string ShiftForward(std::string text, int key)
{
    AddToEveryByte(text.data(), text.data(), text.size(), static_cast<unsigned char>(key));
    return text;
}

std::string ShiftBack(std::string text, int key)
{
    // For key 3 the byte added is 253: 'D' (68) becomes 321 mod 256 = 65, 'A'.
    AddToEveryByte(text.data(), text.data(), text.size(), static_cast<unsigned char>(-key));
    return text;
}

void ShiftForwardInto(const char *source, char *target, std::size_t size, int key)
{
    AddToEveryByte(source, target, size, static_cast<unsigned char>(key));
}

void ShiftBackInto(const char *source, char *target, std::size_t size, int key)
{
    AddToEveryByte(source, target, size, static_cast<unsigned char>(-key));
}
