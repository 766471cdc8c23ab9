#pragma once

#include "core/cpu_features.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// Makes every line break a CR LF pair: an LF without a CR before it gains one, a CR without an LF
// after it gains one, every other byte (0 included) is copied unchanged. A text without CR and LF
// comes back as it was.
std::string NormalizeLineBreaks(std::string_view text);

// The length of NormalizeLineBreaks(text): the text's length plus one for every lone CR and every
// lone LF.
std::size_t NormalizedLength(std::string_view text);

// NormalizeLineBreaks for a text that arrives in parts (a file read a part at a time, a pipe), each
// part normalised into room the caller gives and never written past its end. The whole text comes
// out as NormalizeLineBreaks would give it, wherever the parts end, a CR LF pair split between two
// parts included:
//
//     LineBreakNormaliser normaliser;
//     for (each part) {
//         const auto [read, written] = normaliser.put(part, room); // room[0, written) is made
//         // read < part.size() only when the room was full: hand on, then put the rest
//     }
//     const std::size_t last = normaliser.finish(room); // the LF of a CR that ended the text
//
// A byte is written as soon as it is read: a CR that ends one part is written, and waits for the
// next part's first byte to learn whether its LF is there or is to be made; finish() makes it.
// Room for roomFor(part.size()) bytes always takes a whole part.
class LineBreakNormaliser
{
public:
    struct Step
    {
        std::size_t read = 0; // bytes of the part taken
        std::size_t written = 0; // bytes made at the start of the room
    };

    // `afterCr`: the text so far, taken elsewhere, ended with a CR. `loop`: the scan to use, which
    // this processor must be able to run (tests try each).
    explicit LineBreakNormaliser(bool afterCr = false, VectorLoop loop = WidestVectorLoop());

    // Every byte makes at most two (a lone CR or LF and its partner); the end at most one.
    static constexpr std::size_t roomFor(std::size_t partSize) { return 2 * partSize + 1; }

    // Normalises the part into the room, byte by byte in order, as far as the room holds what the
    // next byte makes; never writes past room.size().
    Step put(std::string_view part, std::span<char> room);
    // The end of the text: a CR that ended it gains its LF. Gives the bytes written (1 or 0); with
    // no room for the LF it writes nothing and waiting() stays true.
    std::size_t finish(std::span<char> room);
    // The last byte taken was a CR whose LF is still to come, or to be made.
    bool waiting() const { return m_afterCr; }

private:
    bool m_afterCr;
    VectorLoop m_loop;
};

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
