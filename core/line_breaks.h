#pragma once

#include "core/cpu_features.h"

#include <string>
#include <string_view>

// Makes every line break a CR LF pair: an LF without a CR before it gains one, a CR without an LF
// after it gains one, every other byte (0 included) is copied unchanged. A text without CR and LF
// comes back as it was.
std::string NormalizeLineBreaks(std::string_view text);

// The same into storage of the caller's, which must have room for NormalizedLength(text) bytes:
// the text's length plus one for every lone CR and every lone LF; gives the bytes written.
std::size_t NormalizedLength(std::string_view text);
std::size_t NormalizeLineBreaksInto(std::string_view text, char *out);

// NormalizeLineBreaks(cp1252::encode(text, replacement)), in one pass: the characters are encoded
// a block at a time into a buffer that stays in the cache and normalised from there, so that no
// whole-text copy stands between them and the result. A paste from elsewhere arrives this way.
std::string EncodeWithCrLfBreaks(std::u16string_view text, char replacement = '?');

// True when every CR is followed by an LF and every LF follows a CR: NormalizeLineBreaks would
// give the text back unchanged.
bool HasOnlyCrLfBreaks(std::string_view text);

// The first CR or LF in [p, end), or end, found by the given loop, which this processor must be
// able to run (one of AvailableVectorLoops(); Avx512 runs the Avx2 loop). The functions above use
// the widest.
const char *FindLineBreak(VectorLoop loop, const char *p, const char *end);
