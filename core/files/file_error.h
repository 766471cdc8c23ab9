#pragma once

#include "core/exception.h"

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
