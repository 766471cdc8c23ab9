#pragma once

#include <string>
#include <string_view>

// A command-line argument is bytes, in no particular character set. As text it is read as UTF-8,
// and every byte that starts no valid UTF-8 sequence stands as one of the 128 code units
// U+DC80..U+DCFF (lone low surrogates, which no valid UTF-8 gives), so that the bytes come back
// exactly: a file name that is no UTF-8 still opens, and still reads as text around its bad bytes.
std::u16string ArgumentText(std::string_view bytes);

// The bytes of a text made by ArgumentText: each stand-in is its byte again, everything else UTF-8
// (a lone surrogate of any other value as U+FFFD).
std::string ArgumentBytes(std::u16string_view text);
