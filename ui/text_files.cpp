#include "ui/text_files.h"

#include "core/exception.h"
#include "core/files/file_error.h"
#include "core/files/save_whole_file.h"
#include "core/files/text_load.h"
#include "frame/text_codec.h"
#include "widgets/text_area/text_area.h"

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
    IndexedText text = withUserMessages(QFile::decodeName(nativePath), [&] {
        return ReadTextFile(nativeName(nativePath), lineBreaks, area.capacity());
    });
    area.takeText(std::move(text));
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
