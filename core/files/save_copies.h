#pragma once

#include "core/files/file_error.h"
#include "core/files/file_handle.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// The files a save makes beside its target: the copy that takes the target's place, a new file,
// and the copy of the old content kept while the target is written in place.

// Where a save works: the target's folder, its name there, and the longest name the folder takes.
struct SavePlace
{
    SavePlace(int folder, std::string target);

    int folder; // opened as a place (O_PATH); not owned
    std::string target;
    std::size_t nameMax;
};

// The endings of the names a save gives files of its own: one still being made or put in place,
// which the next save of the same file removes once nobody works on it, and the old content kept
// for the user.
inline constexpr std::string_view kUnfinishedEnding = ".velumo-save";
inline constexpr std::string_view kKeptEnding = ".velumo-old-content";

// The name of a file of a save's own for `target`: "." (unless `hidden` is false), the target's
// name, ".", `random` and `ending`. A target's name too long for that within `nameMax` bytes is
// shortened to its first bytes, "~" and a hash of the whole name, so that two long names never
// share one. Empty where not even that fits.
std::string NameFor(std::string_view target, std::string_view random, std::string_view ending,
                    std::size_t nameMax, bool hidden = true);

// A part of a name that nobody can foresee: 8 letters and digits from the system's random source.
std::string RandomPart();

// Removes the files a save of `place.target` left unfinished (a kill between naming a copy and
// putting it in place): names with the unfinished ending, on no other name, owned by this user or
// by `targetOwner` (a copy takes the owner of the file it replaces), that no save at work holds (it
// holds its copy with a lock while it has a name). Nothing else is touched.
void RemoveUnfinishedCopies(const SavePlace &place, uid_t targetOwner);

// A file being made in a save's folder. It has no name until it is complete (O_TMPFILE), so that a
// kill leaves nothing; where the file system cannot make such a file, it is made under an
// unfinished name. A save at work holds it with a lock, so that no other save takes it for one
// left behind. What is left of it in the folder goes with it, unless it was named for good.
class NewFile
{
public:
    NewFile(const SavePlace &place, mode_t mode);
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;
    ~NewFile() { discard(); }

    // None when the folder took the file.
    Failure made() const { return m_made; }
    int fd() const { return m_file.get(); }

    // Names the file `name` in the folder, where no file of that name exists (EEXIST otherwise).
    Failure nameAs(const std::string &name);
    // Names the file with a random part and `ending`, where it has no name yet.
    Failure nameWithRandomPart(std::string_view ending);
    // Puts the file in the place of the target, under the target's name; it stays open. On a
    // failure the name it was given on the way goes.
    Failure replaceTarget();
    // The name was given for good: nothing is removed when this goes.
    void keepName() { m_name.clear(); }
    const std::string &name() const { return m_name; }

    // Gives the file up: nothing of it is left in the folder.
    void discard();

private:
    const SavePlace &m_place;
    FileHandle m_file;
    std::string m_name; // the file's name in the folder, empty while it has none
    Failure m_made;
};

// Copies the whole content of `from` into `to`, both from their start.
Failure CopyContent(int from, int to);

// The old content of a file written in place, kept and synced before the file changes: beside the
// file, or, where its folder takes no new file, in the system's folder for files kept across a
// restart (kKeptFolder). Named for the person who finds it after a crash: see NameFor.
class OldContent
{
public:
    // Copies the open file `source`, the target of `place`.
    OldContent(const SavePlace &place, int source);
    OldContent(const OldContent &) = delete;
    OldContent &operator=(const OldContent &) = delete;

    // None when the copy is kept.
    Failure made() const { return m_made; }
    // No copy could be kept, and the file's own folder refused it for want of room alone (a full
    // disk, a quota, no free inode).
    bool lacksOnlyRoom() const { return m_lacksRoom; }

    // Puts the old content back into `file`, cut to `size`, and synced. The copy then goes;
    // otherwise it stays for the user.
    Failure putBack(int file, off_t size);
    // The new content is safe: the copy goes.
    void remove();

private:
    Failure keepIn(const SavePlace &place, int source, bool hidden);

    FileHandle m_otherFolder;
    std::optional<SavePlace> m_otherPlace;
    const SavePlace *m_in = nullptr; // the place the copy is kept in
    std::unique_ptr<NewFile> m_copy;
    std::string m_name; // the copy's name there
    Failure m_made;
    bool m_lacksRoom = false;
};

// The folder for kept copies where the file's own takes none: it outlives a restart.
inline constexpr const char *kKeptFolder = "/var/tmp";
