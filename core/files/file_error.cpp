/*
 * Keeps the facts of a failed file step and words the log account from them. The public
 * constructor and notRegularFile both end in the private constructor, which sets the fields.
 */
#include "core/files/file_error.h"

#include <cstring>
#include <utility>

namespace {

std::string account(FileError::Step step, const std::string &path, int errorNumber, bool notRegular)
{
    const char *what = step == FileError::Step::Open ? "open"
        : step == FileError::Step::Create            ? "create"
                                                     : "write";
    // The flag is tested first because notRegularFile passes error number 0, which would otherwise
    // read as "short write".
    const std::string reason = notRegular ? std::string("not a regular file")
        : errorNumber != 0                ? std::string(std::strerror(errorNumber))
                                          : std::string("short write");
    return std::string(what) + " \"" + path + "\": " + reason;
}

} // namespace

FileError::FileError(Step step, std::string path, int errorNumber)
    : FileError(step, std::move(path), errorNumber, false)
{}

// The base is initialised before the members, so account() reads `path` before it is moved into
// m_path.
FileError::FileError(Step step, std::string path, int errorNumber, bool notRegular)
    : Exception(account(step, path, errorNumber, notRegular))
    , m_step(step)
    , m_path(std::move(path))
    , m_errorNumber(errorNumber)
    , m_notRegular(notRegular)
{}

FileError FileError::notRegularFile(Step step, std::string path)
{
    return FileError(step, std::move(path), 0, true);
}
