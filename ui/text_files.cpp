#include "ui/text_files.h"

#include "core/exception.h"
#include "core/line_breaks.h"
#include "core/text_buffer.h"
#include "core/windows1252.h"
#include "ui/text_area.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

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

// Paths are shown as Windows-1252 text; a character the code page cannot hold becomes "?".
std::string shownPath(const QString &path)
{
    return cp1252::encode(QFileInfo(path).absoluteFilePath().toStdU16String());
}

[[noreturn]] void failOpen(const QString &path, int errorNumber)
{
    throw Exception("Cannot open file \"" + shownPath(path) + "\". " + SystemErrorText(errorNumber));
}

[[noreturn]] void failCreate(const QString &path, int errorNumber)
{
    throw Exception("Cannot create file \"" + shownPath(path) + "\". " + SystemErrorText(errorNumber));
}

// The files whose size needs more than a text buffer's signed 32-bit length: 2 GiB and up.
constexpr qint64 kTooLarge = qint64(kMaxTextBufferLength) + 1;

// The whole file as bytes, line breaks untouched.
std::string ReadWholeFile(const QString &path)
{
    // On Linux a folder opens for reading like a file; it is refused as the system refuses to
    // write one.
    if (QFileInfo(path).isDir())
        failOpen(path, EISDIR);
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        failOpen(path, errno != 0 ? errno : EIO);

    // The size is taken once: a file that grows meanwhile is cut there, one that shrinks gives
    // what it still holds.
    const qint64 size = file.size();
    if (size >= kTooLarge)
        failOpen(path, EFBIG);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    qint64 done = 0;
    while (done < size) {
        const qint64 got = file.read(bytes.data() + done, size - done);
        if (got <= 0)
            break;
        done += got;
    }
    bytes.resize(static_cast<std::size_t>(done));
    return bytes;
}

} // namespace

void LoadTextFile(TextArea &area, const QString &path)
{
    std::string text = ReadWholeFile(path);
    // Most text files already break their lines with CR LF: then the bytes are the text, and
    // neither a second pass nor a second buffer is needed.
    if (!HasOnlyCrLfBreaks(text))
        text = NormalizeLineBreaks(text);
    area.setText(text);
}

void WriteWholeFile(const QString &path, std::string_view bytes)
{
    const QFileInfo target(path);
    // A file without any write permission is read-only, and stays so even for a user the system
    // would let through.
    if (target.exists() && !target.isDir()
        && !(target.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)))
        failCreate(path, EACCES);
    if (target.isDir())
        failCreate(path, EISDIR);

    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        failCreate(path, errno != 0 ? errno : EACCES);
    if (!bytes.empty()) {
        const qint64 written = file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        if (written != static_cast<qint64>(bytes.size())) {
            file.cancelWriting();
            throw Exception("Stream write error");
        }
    }
    // commit() flushes, syncs and replaces the target; until then the old file is untouched.
    if (!file.commit())
        throw Exception("Stream write error");
}

void SaveTextFile(const TextArea &area, const QString &path)
{
    WriteWholeFile(path, area.text());
}
