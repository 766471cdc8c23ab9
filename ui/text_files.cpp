#include "ui/text_files.h"

#include "core/exception.h"
#include "core/files/file_error.h"
#include "core/files/read_whole_file.h"
#include "core/files/save_whole_file.h"
#include "core/line_breaks.h"
#include "frame/text_codec.h"
#include "widgets/text_area/text_area.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include <QFile>
#include <QFileInfo>

namespace {

// The system's bytes of a name, as the file calls take it.
std::string nativeName(const QByteArray &path)
{
    return std::string(path.constData(), static_cast<std::size_t>(path.size()));
}

// The system's text for an error number, without trailing blanks, line breaks and full stops.
std::string SystemErrorText(int errorNumber)
{
    std::string text = std::strerror(errorNumber);
    while (!text.empty()
           && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'
               || text.back() == '.'))
        text.pop_back();
    return text;
}

// Paths are shown as Windows-1252 text; a character the code page cannot hold becomes "?", and so
// do the bytes of a name that are no UTF-8.
std::string shownPath(const QString &path)
{
    return FromQString(QFileInfo(path).absoluteFilePath());
}

// The error box's message for a failure on the file the user named `path`.
std::string userMessage(const FileError &failure, const QString &path)
{
    if (failure.step() == FileError::Step::Write)
        return "Stream write error";
    const std::string reason = failure.isNotRegularFile() ? std::string("Not a regular file")
                                                          : SystemErrorText(failure.errorNumber());
    return (failure.step() == FileError::Step::Open ? "Cannot open file \"" : "Cannot create file \"")
        + shownPath(path) + "\". " + reason;
}

// Runs the file work, turning its failure into the error box's message.
template<typename Work>
auto withUserMessages(const QString &path, Work work)
{
    try {
        return work();
    } catch (const FileError &failure) {
        throw Exception(userMessage(failure, path));
    }
}

} // namespace

std::string FileFailureMessage(const FileError &failure, const QByteArray &nativePath)
{
    return userMessage(failure, QFile::decodeName(nativePath));
}

void LoadTextFile(TextArea &area, const QString &path, LineBreaks lineBreaks)
{
    LoadTextFile(area, QFile::encodeName(path), lineBreaks);
}

void LoadTextFile(TextArea &area, const QByteArray &nativePath, LineBreaks lineBreaks)
{
    const QString path = QFile::decodeName(nativePath);
    // One pass indexes the lines and counts the lone CR and LF bytes. Most text files already
    // break their lines with CR LF only: then the bytes read, and their index, are the text.
    LineIndex::Builder lines;
    TextStorage bytes = withUserMessages(
        path, [&] { return ReadWholeFile(nativeName(nativePath), kMaxTextBufferLength, &lines); });
    IndexedText read(std::move(bytes), std::move(lines));
    if (lineBreaks == LineBreaks::Keep || read.loneBreaks() == 0) {
        area.takeText(std::move(read));
        return;
    }
    // Every lone CR and lone LF gains its partner. The text is made a part at a time, and each
    // part is indexed while the cache still holds it.
    const std::size_t length = static_cast<std::size_t>(read.size()) + read.loneBreaks();
    area.checkFits(static_cast<TextArea::Pos>(length));
    TextStorage text(static_cast<TextStorage::Pos>(length));
    LineIndex::Builder textLines;
    textLines.expect(text.size());
    constexpr std::size_t kPart = 128 * 1024; // at most twice as many bytes come out
    const std::string_view from = read.view();
    char *out = text.data();
    for (std::size_t at = 0; at < from.size();) {
        std::size_t to = std::min(from.size(), at + kPart);
        // A CR LF pair stays in one part: each part's breaks are judged on its own bytes.
        if (to < from.size() && from[to - 1] == '\r' && from[to] == '\n')
            ++to;
        const std::size_t made = NormalizeLineBreaksInto(from.substr(at, to - at), out);
        textLines.add({out, made});
        out += made;
        at = to;
    }
    read = IndexedText(); // the file's bytes are no longer needed while the area takes the text
    area.takeText(IndexedText(std::move(text), std::move(textLines)));
}

void SaveTextFile(const TextArea &area, const QString &path)
{
    SaveTextFile(area, QFile::encodeName(path));
}

void SaveTextFile(const TextArea &area, const QByteArray &nativePath)
{
    // The area hands its bytes as they lie around its editing gap, and the file takes them so.
    withUserMessages(QFile::decodeName(nativePath), [&] {
        WriteWholeFile(nativeName(nativePath), static_cast<std::uint64_t>(area.size()),
                       [&area](const ByteSink &sink) { return area.writeTo(sink); });
    });
}
