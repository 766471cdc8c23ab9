#include "core/files/save_copies.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio> // renameat2
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace {

// Tries at names with a fresh random part before a folder is taken to be full of them.
constexpr int kNameAttempts = 100;

constexpr std::size_t kRandomLength = 8;

// "~" and the 16 hexadecimal digits of a 64-bit hash.
constexpr std::size_t kHashLength = 17;

// FNV-1a: a long name's stand-in must be the same on every save, and differ between names.
std::uint64_t hashOf(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

bool isRandomPart(std::string_view part)
{
    if (part.size() != kRandomLength)
        return false;
    for (const char c : part) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

struct flock wholeFile(short type)
{
    struct flock lock
    {
    };
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

// Removes the unfinished copy `name` unless it is not ours, has another name, or a save holds it.
void removeIfUnfinished(const SavePlace &place, const std::string &name, uid_t targetOwner)
{
    const FileHandle file(
        ::openat(place.folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info
    {
    };
    if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1)
        return;
    // A copy is this user's, or has already taken the owner of the file it was to replace.
    if (info.st_uid != ::geteuid() && info.st_uid != targetOwner)
        return;
    struct flock lock = wholeFile(F_WRLCK);
    if (::fcntl(file.get(), F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK)
        return; // a save is at work on it
    struct stat now
    {
    };
    if (::fstatat(place.folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != info.st_ino
        || now.st_dev != info.st_dev)
        return;
    // A copy that cannot be removed now is removed by a later save.
    ::unlinkat(place.folder, name.c_str(), 0);
}

} // namespace

SavePlace::SavePlace(int folder, std::string target)
    : folder(folder)
    , target(std::move(target))
    , nameMax(NAME_MAX)
{
    struct statfs info
    {
    };
    // Without an answer the system's usual limit stands; a name over the folder's own limit then
    // fails where it is given, and says so.
    if (::fstatfs(folder, &info) == 0 && info.f_namelen > 0)
        nameMax = static_cast<std::size_t>(info.f_namelen);
}

std::string NameFor(std::string_view target, std::string_view random, std::string_view ending,
                    std::size_t nameMax, bool hidden)
{
    const std::size_t fixed = (hidden ? 1 : 0) + 1 + random.size() + ending.size();
    std::string name;
    if (hidden)
        name += '.';
    if (fixed + target.size() <= nameMax) {
        name += target;
    } else {
        if (fixed + kHashLength > nameMax)
            return {};
        std::size_t keep = nameMax - fixed - kHashLength;
        // Not inside a character of a multi-byte encoding, as far as UTF-8 tells.
        while (keep > 0 && (static_cast<unsigned char>(target[keep]) & 0xC0) == 0x80)
            --keep;
        name += target.substr(0, keep);
        std::array<char, kHashLength + 1> hash {};
        std::snprintf(hash.data(), hash.size(), "~%016llx", static_cast<unsigned long long>(hashOf(target)));
        name += hash.data();
    }
    name += '.';
    name += random;
    name += ending;
    return name;
}

std::string RandomPart()
{
    static std::random_device source;
    std::uint64_t value = (std::uint64_t(source()) << 32) | source();
    std::string part;
    for (std::size_t i = 0; i < kRandomLength; ++i) {
        part += "0123456789abcdefghijklmnopqrstuvwxyz"[value % 36];
        value /= 36;
    }
    return part;
}

void RemoveUnfinishedCopies(const SavePlace &place, uid_t targetOwner)
{
    const std::string sample =
        NameFor(place.target, std::string(kRandomLength, '0'), kUnfinishedEnding, place.nameMax);
    if (sample.empty())
        return;
    const std::string_view start =
        std::string_view(sample).substr(0, sample.size() - kRandomLength - kUnfinishedEnding.size());
    // A folder this user may not list is not looked through: what a kill left there stays.
    const int listing = ::openat(place.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR *folder = ::fdopendir(listing);
    if (!folder) {
        ::close(listing);
        return;
    }
    std::vector<std::string> found;
    while (const dirent *entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name.size() == sample.size() && name.starts_with(start) && name.ends_with(kUnfinishedEnding)
            && isRandomPart(name.substr(start.size(), kRandomLength)))
            found.emplace_back(name);
    }
    ::closedir(folder);
    for (const std::string &name : found)
        removeIfUnfinished(place, name, targetOwner);
}

NewFile::NewFile(const SavePlace &place, mode_t mode)
    : m_place(place)
{
    m_file = FileHandle(::openat(place.folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    int failed = m_file ? 0 : errno;
    // EISDIR from a kernel that does not know the flag, EOPNOTSUPP from a file system without it.
    if (failed == EOPNOTSUPP || failed == EISDIR || failed == EINVAL) {
        failed = EEXIST;
        for (int attempt = 0; attempt < kNameAttempts && failed == EEXIST; ++attempt) {
            const std::string name = NameFor(place.target, RandomPart(), kUnfinishedEnding, place.nameMax);
            if (name.empty()) {
                failed = ENAMETOOLONG;
                break;
            }
            m_file = FileHandle(::openat(place.folder, name.c_str(),
                                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            failed = m_file ? 0 : errno;
            if (m_file)
                m_name = name;
        }
    }
    if (failed != 0) {
        m_made = Failure::of(failed);
        return;
    }
    // Held while this save works on it. A file system without such locks leaves it unheld: a second
    // save of the same file by the same user at that moment may then take it for one left behind,
    // and this save's rename fails and says so.
    struct flock lock = wholeFile(F_WRLCK);
    ::fcntl(m_file.get(), F_OFD_SETLK, &lock);
}

Failure NewFile::nameAs(const std::string &name)
{
    if (!m_name.empty()) {
        if (::renameat2(m_place.folder, m_name.c_str(), m_place.folder, name.c_str(), RENAME_NOREPLACE) != 0)
            return Failure::ofErrno();
        m_name = name;
        return {};
    }
    // Through /proc for any user; without /proc, the system allows it to a privileged one.
    std::string self = "/proc/self/fd/";
    self += std::to_string(m_file.get());
    if (::linkat(AT_FDCWD, self.c_str(), m_place.folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0
        || (errno == ENOENT
            && ::linkat(m_file.get(), "", m_place.folder, name.c_str(), AT_EMPTY_PATH) == 0)) {
        m_name = name;
        return {};
    }
    return Failure::ofErrno();
}

Failure NewFile::nameWithRandomPart(std::string_view ending)
{
    if (!m_name.empty())
        return {};
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = NameFor(m_place.target, RandomPart(), ending, m_place.nameMax);
        if (name.empty())
            return Failure::of(ENAMETOOLONG);
        const Failure failed = nameAs(name);
        if (!failed.is(EEXIST))
            return failed;
    }
    return Failure::of(EEXIST);
}

Failure NewFile::replaceTarget()
{
    if (const Failure failed = nameWithRandomPart(kUnfinishedEnding))
        return failed;
    if (::renameat(m_place.folder, m_name.c_str(), m_place.folder, m_place.target.c_str()) != 0) {
        const Failure failed = Failure::ofErrno();
        // A name that cannot be removed now is removed by the next save, which finds it unheld.
        ::unlinkat(m_place.folder, m_name.c_str(), 0);
        m_name.clear();
        return failed;
    }
    m_name.clear(); // the name is the target's now
    return {};
}

void NewFile::discard()
{
    // A copy given up: nothing written to it matters.
    m_file = FileHandle(-1);
    if (!m_name.empty())
        ::unlinkat(m_place.folder, m_name.c_str(), 0); // else removed by the next save, found unheld
    m_name.clear();
}

Failure CopyContent(int from, int to)
{
    if (::lseek(from, 0, SEEK_SET) != 0 || ::lseek(to, 0, SEEK_SET) != 0)
        return Failure::ofErrno();
    // The system copies within one file system without passing the bytes through here, and may
    // share their blocks.
    for (bool direct = true;;) {
        ssize_t got = 0;
        if (direct) {
            got = ::copy_file_range(from, nullptr, to, nullptr, std::size_t(1) << 30, 0);
            if (got < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                direct = false;
                continue;
            }
        } else {
            std::array<char, 1 << 16> piece {};
            got = ::read(from, piece.data(), piece.size());
            for (ssize_t done = 0; got > 0 && done < got;) {
                const ssize_t put = ::write(to, piece.data() + done, static_cast<std::size_t>(got - done));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0)
                    return put < 0 ? Failure::ofErrno() : Failure::of(ENOSPC);
                done += put;
            }
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Failure::ofErrno();
        if (got == 0)
            return {};
    }
}

OldContent::OldContent(const SavePlace &place, int source)
{
    const Failure beside = keepIn(place, source, true);
    if (!beside)
        return;
    m_made = beside;
    m_otherFolder = FileHandle(::open(kKeptFolder, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (m_otherFolder) {
        m_otherPlace.emplace(m_otherFolder.get(), place.target);
        if (!keepIn(*m_otherPlace, source, false)) {
            m_made = {};
            return;
        }
    }
    m_lacksRoom = beside.is(ENOSPC) || beside.is(EDQUOT);
}

Failure OldContent::keepIn(const SavePlace &place, int source, bool hidden)
{
    auto copy = std::make_unique<NewFile>(place, 0600);
    if (const Failure failed = copy->made())
        return failed;
    if (const Failure failed = CopyContent(source, copy->fd()))
        return failed;
    if (::fsync(copy->fd()) != 0)
        return Failure::ofErrno();
    Failure named = Failure::of(EEXIST);
    for (int attempt = 0; attempt < kNameAttempts && named.is(EEXIST); ++attempt) {
        const std::string name = NameFor(place.target, RandomPart(), kKeptEnding, place.nameMax, hidden);
        named = name.empty() ? Failure::of(ENAMETOOLONG) : copy->nameAs(name);
    }
    if (named)
        return named;
    // The copy stays unless it is removed on purpose: after a failure it may be all that is left.
    m_name = copy->name();
    copy->keepName();
    // Synced so that the name is on disk before the file changes. A folder that cannot be synced
    // (no read permission) still has the name; only a crash of the whole system could lose it.
    const FileHandle folder(::openat(place.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder)
        ::fsync(folder.get());
    m_copy = std::move(copy);
    m_in = &place;
    return {};
}

Failure OldContent::putBack(int file, off_t size)
{
    if (!m_copy)
        return Failure::of(ENOENT);
    if (const Failure failed = CopyContent(m_copy->fd(), file))
        return failed;
    if (::ftruncate(file, size) != 0 || ::fsync(file) != 0)
        return Failure::ofErrno();
    remove();
    return {};
}

void OldContent::remove()
{
    if (!m_copy)
        return;
    // A copy that cannot be removed stays beside the file with its old content: nothing is lost.
    ::unlinkat(m_in->folder, m_name.c_str(), 0);
    m_copy.reset();
}
