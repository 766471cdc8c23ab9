#pragma once

#include "core/exception.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The key text that is no number: "'<key text>' is not a valid integer value".
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// What the key check made of a key text: accepted with its key (2 to 255), or rejected with the
// message to show the user (a Windows-1252 text).
class KeyCheckResult
{
public:
    static KeyCheckResult accept(std::int32_t key);
    static KeyCheckResult reject(std::string message);

    bool accepted() const { return m_accepted; }
    std::int32_t key() const { return m_key; }
    const std::string &message() const { return m_message; }

private:
    bool m_accepted = false;
    std::int32_t m_key = 0;
    std::string m_message;
};

inline constexpr std::int32_t kMinKey = 2;
inline constexpr std::int32_t kMaxKey = 255;

// The rejection messages, as Windows-1252 bytes ("\xFA" is "ú").
inline constexpr const char *kMsgEmptyKey = "Por Favor Insira a Chave!!!";
inline constexpr const char *kMsgKeyTooLarge = "N\xFAmero deve ser menor que 256!!!";
inline constexpr const char *kMsgKeyTooSmall = "N\xFAmero deve ser Maior que 1!!!";

// Decimal, or hexadecimal after "$", "x", "X", "0x" or "0X"; leading spaces and one sign allowed,
// nothing after the digits. Hexadecimal reads 32 bits as two's complement. Throws EConvertError.
std::int32_t KeyTextToInt(const std::string &keyText);

// Empty text, then the conversion (its failure passes through), then above 255, then below 2.
KeyCheckResult CheckKeyText(const std::string &keyText);

// Every byte b becomes (b + key) mod 256, or (b - key) mod 256; the length never changes. Both work
// in place on the buffer passed in, so std::move a buffer that is no longer needed.
std::string ShiftForward(std::string text, int key);
std::string ShiftBack(std::string text, int key);

// The same shifts from `size` bytes at `source` into `size` bytes at `target`, for a caller that
// owns the target's storage. The two ranges are either the same or do not overlap at all. From
// kByteAddStreamingFrom bytes on, separate target storage is written past the caches.
void ShiftForwardInto(const char *source, char *target, std::size_t size, int key);
void ShiftBackInto(const char *source, char *target, std::size_t size, int key);
