#pragma once

#include "core/files/read_whole_file.h"
#include "core/line_breaks.h"
#include "core/text/line_index.h"
#include "core/text/text_model.h"
#include "core/text/text_storage.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// How a load treats line breaks. A plain text is made of lines, and every break becomes CR LF; a
// cipher text is shifted bytes, whose CR and LF bytes are no line breaks and stay as they are.
enum class LineBreaks { Normalise, Keep };

// The text an area takes from a file's bytes, made part by part as they arrive: the line index
// built while each part is in the cache, and on the plain side every lone CR and lone LF given its
// partner, in storage the area keeps without a copy.
//
// Bytes that need no mending stay where the read put them: all of a cipher text, and a plain text
// up to its first lone CR or LF (most text files break their lines with CR LF only, and are then
// read straight into the text). From there on, each part is read into a small buffer and
// normalised from it into the text, whose room the load knows: the text grows, up to the capacity,
// and nothing is ever written past its storage. The file is never held whole beside the text.
//
// Throws Exception("Text exceeds memo capacity") as soon as the text would hold more than
// `capacity` bytes (a file that reports more, at once; one that grows past it by its breaks, at
// the part that takes it there), and std::bad_alloc.
class TextLoad : public ReadSink
{
public:
    using Pos = TextStorage::Pos;

    TextLoad(LineBreaks lineBreaks, Pos capacity, LineIndex::Spacing spacing = {});

    // As a read hands the bytes over.
    void expect(std::size_t size) override;
    std::span<char> room(std::size_t want) override;
    void took(std::size_t count) override;

    // The next bytes from elsewhere, as a read would hand them over.
    void add(std::string_view bytes);

    // The text, after the last part. The load is used up.
    IndexedText finish();

private:
    void startMending(std::size_t count);
    void mend(std::string_view part);
    void makeRoom(std::size_t size);
    std::size_t roomLeft(); // for the text, while it is mended

    LineBreaks m_lineBreaks;
    std::size_t m_capacity;
    LineIndex::Spacing m_spacing;
    LineIndex::Builder m_lines;
    StoredBytes m_read; // the bytes as read; from the first mending on, the text's storage
    std::size_t m_expected = 0; // the size the file reported
    bool m_mending = false;
    LineBreakNormaliser m_normaliser;
    std::unique_ptr<char[]> m_part; // where a part is read while the text is mended
    std::size_t m_made = 0; // bytes of the text, once it is mended
};

// Reads the regular file `path` (the system's bytes of its name) into a text as TextLoad makes it.
// Fails as ReadFile does (a file over the largest text buffer is refused with EFBIG before it is
// read) or as TextLoad does.
IndexedText ReadTextFile(const std::string &path, LineBreaks lineBreaks, TextStorage::Pos capacity);
