#pragma once

#include <optional>
#include <string>
#include <string_view>

// Windows-1252, the code page of every text buffer, mapped to Unicode for all 256 bytes. The five
// bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control
// characters of the same value, so that every byte has a character and comes back unchanged.
namespace cp1252 {

char16_t toUnicode(unsigned char byte);

// The byte for a character, or nothing when Windows-1252 cannot hold it.
std::optional<unsigned char> fromUnicode(char32_t ch);

// Whole texts. Decoding never fails. Encoding gives one byte per character: a surrogate pair is one
// character, and every character without a byte (a lone surrogate included) becomes `replacement`.
std::u16string decode(std::string_view bytes);
std::string encode(std::u16string_view text, char replacement = '?');

} // namespace cp1252
