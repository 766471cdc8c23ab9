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

// The same over buffers the caller provides, a block of characters at a time wherever the block
// needs no table (no byte in 0x80-0x9F, no character above 0xFF): copy and paste move hundreds of
// megabytes through these. decodeInto writes bytes.size() units to `out`; encodeInto writes at
// most text.size() bytes to `out` and returns how many (a surrogate pair gives one).
void decodeInto(std::string_view bytes, char16_t *out);
std::size_t encodeInto(std::u16string_view text, char *out, char replacement = '?');

// UTF-8, as other programs take a text: each byte's character (the 0 byte included, as U+0000) in
// one to three bytes, straight from the bytes, eight at a time where they are ASCII. utf8Size
// counts them; encodeUtf8Into writes them to `out`, which holds utf8Size(bytes), and returns the
// end of what it wrote.
std::size_t utf8Size(std::string_view bytes);
char *encodeUtf8Into(std::string_view bytes, char *out);

// A long text handed over a part at a time, each part written into one buffer that is used again:
// every byte becomes its characters on its own, so a part may end after any byte and the next one
// carries nothing over. `read` bytes of the input gave `written` bytes of output.
struct EncodedPart
{
    std::size_t read = 0;
    std::size_t written = 0;
};

// The UTF-8 of as many leading bytes of `bytes` as fit whole into the `capacity` bytes at `out`
// (all of them when they fit; at least one when `capacity` is 3 or more).
EncodedPart encodeUtf8Part(std::string_view bytes, char *out, std::size_t capacity);

// ISO 8859-1, X's STRING, one byte for each: a byte whose character Latin-1 holds stays itself (the
// 0 byte and the five undefined bytes included); the characters Latin-1 lacks, those that
// Windows-1252 puts among 0x80-0x9F, become `replacement`. Writes bytes.size() bytes to `out`,
// eight at a time where they are ASCII.
void encodeLatin1Into(std::string_view bytes, char *out, char replacement = '?');

// Character classes of the bytes. Letters are A-Z, a-z and the code page's own: the accented block
// 0xC0-0xFF without the multiplication and division signs, and f with hook, S and Z caron, the OE
// ligatures, Y diaeresis, the ordinal indicators and the micro sign among 0x80-0xBF.
bool isLetter(unsigned char byte);
// A letter, a digit or the underscore: what a word is made of for the caret's word moves.
bool isWordByte(unsigned char byte);
// The C0 controls (tab, CR and LF included) and DEL.
bool isControl(unsigned char byte);
// The five bytes the code page leaves without a character.
bool isUndefined(unsigned char byte);

// Case: the capital's small letter and back. A byte with no other case (a small letter without
// a capital in the code page, such as sharp s, or anything that is no letter) is its own answer.
unsigned char toLower(unsigned char byte);
unsigned char toUpper(unsigned char byte);

} // namespace cp1252
