#pragma once

#include "core/exception.h"

#include <cerrno>
#include <string>

// A file that could not be read or written. It tells what failed, on which name and why; the
// message the user sees is made from these by the layer that shows it. message() is a plain
// account for a log, not that message.
class FileError : public Exception
{
public:
    enum class Step {
        Open, // opening or reading a file to load it
        Create, // making or opening a file to save into it
        Write, // writing the bytes of a save, syncing them or putting the copy in place
    };

    // `path` is the name as given, in the system's bytes; `errorNumber` the errno of the failure,
    // 0 when the system gave none (a write that took no byte).
    FileError(Step step, std::string path, int errorNumber);
    // The name leads to something that is no regular file and no folder: a named pipe, a device,
    // a socket.
    static FileError notRegularFile(Step step, std::string path);

    Step step() const { return m_step; }
    const std::string &path() const { return m_path; }
    int errorNumber() const { return m_errorNumber; }
    bool isNotRegularFile() const { return m_notRegular; }

private:
    FileError(Step step, std::string path, int errorNumber, bool notRegular);

    Step m_step;
    std::string m_path;
    int m_errorNumber;
    bool m_notRegular;
};

// The one error convention of this layer. A step that can fail gives back a Failure: none, or the
// error number of the system call that failed (0 where the system gave none, as for a write that
// took no byte). The caller weighs it: a failure that ends a load or a save becomes a FileError,
// thrown by the function that knows the step; one with a road around it (a copy the folder will
// not take) leads there. [[nodiscard]] makes every Failure looked at.
class [[nodiscard]] Failure
{
public:
    constexpr Failure() = default;
    // The failure of the system call that just set errno.
    static Failure ofErrno() { return Failure(errno); }
    static constexpr Failure of(int errorNumber) { return Failure(errorNumber); }
    // A call that failed without an error number.
    static constexpr Failure withoutNumber() { return Failure(0); }

    constexpr explicit operator bool() const { return m_failed; }
    constexpr int errorNumber() const { return m_errorNumber; }
    // The system call gave `errorNumber`.
    constexpr bool is(int errorNumber) const { return m_failed && m_errorNumber == errorNumber; }
    // Throws the FileError of `step` on `path` for it.
    [[noreturn]] void raise(FileError::Step step, const std::string &path) const
    {
        throw FileError(step, path, m_errorNumber);
    }

private:
    constexpr explicit Failure(int errorNumber)
        : m_failed(true)
        , m_errorNumber(errorNumber)
    {}

    bool m_failed = false;
    int m_errorNumber = 0;
};

// The failure of a call that returns -1 and sets errno on failure, none for any other result.
inline Failure FailureOf(long result)
{
    return result == -1 ? Failure::ofErrno() : Failure();
}
