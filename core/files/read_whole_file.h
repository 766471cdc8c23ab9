#pragma once

#include "core/text/text_block.h"
#include "core/text/text_storage.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// Where a read puts a file's bytes, part by part. The sink gives the room for each part and is told
// how much of it arrived, so that it can keep the bytes where they landed (no copy) or look at a
// part while it is still in the cache (index it, normalise it into a text of its own).
class ReadSink
{
public:
    virtual ~ReadSink() = default;
    // The size the file reports, once, before the first part: 0 when it reports none (as files under
    // /proc do). The file may hold more or fewer bytes.
    virtual void expect(std::size_t size) = 0;
    // Room for the next part: at least one byte. `want` is the part size the reader proposes; the
    // reader reads at most the room's size.
    virtual std::span<char> room(std::size_t want) = 0;
    // The first `count` (> 0) bytes of the room last given now hold the file's next bytes.
    virtual void took(std::size_t count) = 0;
    // Whether the sink needs no more of the file, asked after expect() and after each part: the read
    // then ends there, as at the file's end.
    virtual bool hasEnough() const { return false; }
};

// Reads the regular file `path` (the system's bytes of its name) to its end, whatever size it
// reports, into the sink, in parts of kReadPart bytes or the sink's room. Only a regular file is
// opened: a named pipe, a device or a socket is refused before anything waits on it.
// Throws FileError (Step::Open): with the system's error number, with EISDIR for a folder, with
// EFBIG once the file holds more than `limit` bytes (a test gives a smaller limit than a text
// buffer's), or as notRegularFile. What the sink throws goes through.
void ReadFile(const std::string &path, std::size_t limit, ReadSink &sink);

// A sink that keeps the bytes where they land: in one storage, sized as the file reports, read to
// the file's end. A full storage is followed by one small read that normally finds the end; a file
// that holds more than it reported (or reported 0) grows the storage, doubling.
class StoredBytes : public ReadSink
{
public:
    // `part`: the most bytes one read takes (a caller that looks at each part as it arrives keeps
    // it in the cache); by default a read takes all the room left.
    explicit StoredBytes(std::size_t part = SIZE_MAX);

    void expect(std::size_t size) override;
    std::span<char> room(std::size_t want) override;
    void took(std::size_t count) override;

    // The bytes the last took() added, where they now stand.
    std::string_view arrived() const { return m_arrived; }
    std::size_t size() const { return m_done; }
    // The storage, of at least size() bytes; its bytes past size() are not the file's.
    TextStorage &storage() { return m_bytes; }
    // The bytes read, the storage shortened to them.
    TextStorage finish();

private:
    std::size_t m_part;
    TextStorage m_bytes;
    std::size_t m_done = 0;
    std::string_view m_arrived;
    bool m_probing = false; // the last room given was m_probe: the storage was full
    std::array<char, 4096> m_probe {};
};

// The bytes of the regular file `path` as they are, in the storage a text model takes without
// copying them; fails as ReadFile does.
TextStorage ReadWholeFile(const std::string &path, std::size_t limit = kMaxTextBufferLength);
