#include "app/batch_cipher.h"

#include "app/console.h"
#include "cipher/shift_cipher.h"
#include "core/box_text.h"
#include "core/files/file_error.h"
#include "core/files/save_whole_file.h"
#include "core/line_breaks.h"
#include "core/part_sizes.h"
#include "ui/text_files.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The signal that asked the batch to stop while it saved, 0 while none did.
volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void noteStop(int signal)
{
    g_stopSignal = signal;
}

// While it lives, SIGINT and SIGTERM only ask the save to stop; it then fails, and the file it
// would have replaced is left as it was.
class StopRequests
{
public:
    StopRequests()
    {
        struct sigaction action
        {
        };
        action.sa_handler = noteStop;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 2; ++i) {
            sigaction(kSignals[i], &action, &m_before[i]);
            // A signal the caller had ignored (a job started in the background) stays ignored.
            if (m_before[i].sa_handler == SIG_IGN)
                sigaction(kSignals[i], &m_before[i], nullptr);
        }
    }
    ~StopRequests()
    {
        for (int i = 0; i < 2; ++i)
            sigaction(kSignals[i], &m_before[i], nullptr);
    }
    StopRequests(const StopRequests &) = delete;
    StopRequests &operator=(const StopRequests &) = delete;

    // Ends the process by the signal that asked it to stop, as that signal's default would have:
    // a shell sees 128 + its number (130, 143).
    [[noreturn]] static void endBySignal()
    {
        const int signal = g_stopSignal;
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        ::_exit(128 + signal);
    }

private:
    static constexpr int kSignals[2] = {SIGINT, SIGTERM};
    struct sigaction m_before[2] {};
};

// IN: a file, or standard input.
class Input
{
    // How long, in milliseconds, a wait on the input goes without looking whether a stop was
    // asked for: the longest a stop that came just before the wait can go unseen.
    static constexpr int kStopLook = 100;

public:
    // Throws FileError (Step::Open) as a load would: the system's error, EISDIR for a folder.
    explicit Input(const QByteArray &name)
        : m_name(name.toStdString())
    {
        if (!name.isEmpty()) {
            m_fd = ::open(m_name.c_str(), O_RDONLY | O_CLOEXEC);
            if (m_fd < 0)
                throw FileError(FileError::Step::Open, m_name, errno);
            m_own = true;
        }
        struct stat info
        {
        };
        if (::fstat(m_fd, &info) != 0)
            fail(errno);
        if (S_ISDIR(info.st_mode))
            fail(EISDIR);
        // A regular file tells its size (from where standard input stands in it); anything else (a
        // pipe, a terminal, a device) is read to its end.
        m_regular = S_ISREG(info.st_mode);
        if (m_regular) {
            const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
            m_size = at >= 0 && info.st_size > at ? static_cast<std::uint64_t>(info.st_size - at) : 0;
        }
    }
    ~Input()
    {
        if (m_own)
            ::close(m_fd);
    }
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;

    bool regular() const { return m_regular; }
    std::uint64_t size() const { return m_size; } // as it reports, when regular
    const std::string &name() const { return m_name; }

    // The next bytes, at most `room`; 0 at the end, and when a stop was asked for while the read
    // waited.
    std::size_t read(char *into, std::size_t room)
    {
        for (;;) {
            // A stop that came before the read began would not break a wait on a pipe or a
            // terminal that never speaks again: the read waits only once the input has something,
            // and between looks at the stop, which a signal ends at once.
            if (g_stopSignal != 0)
                return 0;
            if (!m_regular) {
                pollfd ready {m_fd, POLLIN, 0};
                const int polled = ::poll(&ready, 1, kStopLook);
                if (polled < 0 && errno != EINTR)
                    fail(errno);
                if (polled <= 0)
                    continue;
            }
            const ssize_t got = ::read(m_fd, into, room);
            if (got >= 0)
                return static_cast<std::size_t>(got);
            if (errno != EINTR)
                fail(errno);
            if (g_stopSignal != 0)
                return 0;
        }
    }

private:
    [[noreturn]] void fail(int errorNumber) const
    {
        throw FileError(FileError::Step::Open, m_name, errorNumber);
    }

    std::string m_name;
    int m_fd = STDIN_FILENO;
    bool m_own = false;
    bool m_regular = false;
    std::uint64_t m_size = 0;
};

// Each part is read, normalised (on the plain side) and shifted while it stays in the cache.
constexpr std::size_t kPart = kReadPart;

// What the window does to IN's bytes between its open and its save, a part at a time: the plain
// side's open makes every line break CR LF (a CR that ends one part waits for the next), the
// cipher side's keeps the bytes; then every byte is shifted by the key.
class BatchTransform
{
public:
    // The results are handed on in pieces of at least `piece` bytes (the last excepted): a save's
    // part for a file, which the system then takes as a save of a whole text hands it; a part for
    // a pipe, whose reader then starts while the next part is made.
    BatchTransform(bool encipher, int key, std::size_t piece)
        : m_encipher(encipher)
        , m_key(key)
        , m_piece(piece)
        , m_outSize(piece + LineBreakNormaliser::roomFor(kPart))
        , m_in(encipher ? std::make_unique<char[]>(kPart) : nullptr)
        , m_out(std::make_unique<char[]>(m_outSize))
    {}

    bool encipher() const { return m_encipher; }

    // Reads `input` to its end and hands the result to `sink` piece by piece; false when the sink
    // refused a piece. Throws FileError on a read that fails.
    bool run(Input &input, const ByteSink &sink)
    {
        LineBreakNormaliser normaliser;
        std::size_t filled = 0; // bytes made and shifted at the start of m_out
        const auto shiftIn = [&](std::size_t size) {
            char *const made = m_out.get() + filled;
            (m_encipher ? ShiftForwardInto : ShiftBackInto)(made, made, size, m_key);
            filled += size;
        };
        const auto handOn = [&](bool last) {
            if (filled == 0 || (!last && filled < m_piece))
                return true;
            return sink(std::string_view(m_out.get(), std::exchange(filled, 0)));
        };
        for (;;) {
            const std::span<char> room(m_out.get() + filled, m_outSize - filled);
            if (!m_encipher) {
                const std::size_t got = input.read(room.data(), kPart);
                if (got == 0)
                    break;
                shiftIn(got);
            } else {
                const std::size_t got = input.read(m_in.get(), kPart);
                if (got == 0)
                    break;
                shiftIn(normaliser.put(std::string_view(m_in.get(), got), room).written);
            }
            if (!handOn(false))
                return false;
        }
        if (m_encipher)
            shiftIn(normaliser.finish(std::span<char>(m_out.get() + filled, m_outSize - filled)));
        return handOn(true);
    }

private:
    bool m_encipher;
    int m_key;
    std::size_t m_piece;
    std::size_t m_outSize; // a piece not yet full, and the most one more part makes
    std::unique_ptr<char[]> m_in;
    std::unique_ptr<char[]> m_out;
};

// A pipe between programs holds 64 KiB by default; a larger one lets each side run longer between
// waits. A descriptor that is no pipe refuses, and stays as it is.
void widenPipe(int fd)
{
    ::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(kPart));
}

void toStandardOutput(BatchTransform &transform, Input &input)
{
    widenPipe(STDOUT_FILENO);
    if (!transform.run(input, [](std::string_view bytes) { return WriteBytes(STDOUT_FILENO, bytes); }))
        throw FileError(FileError::Step::Write, "", errno);
}

// Saves the result into OUT through the window's safe save, which asks for the content once: IN
// streams into it a part at a time, whatever its size.
void toFile(BatchTransform &transform, Input &input, const QByteArray &out)
{
    // From here on an interruption makes the save fail, which leaves OUT as it was.
    const StopRequests stopRequests;
    // Only a deciphered regular file's size is known before it is read: line breaks that gain a
    // partner lengthen a plain text, and a pipe tells nothing.
    const std::uint64_t size = !transform.encipher() && input.regular() ? input.size() : kUnknownSize;
    std::optional<FileError> readFailure;
    const ByteProducer content = [&](const ByteSink &sink) {
        try {
            return transform.run(input, [&sink](std::string_view bytes) {
                return g_stopSignal == 0 && sink(bytes);
            }) && g_stopSignal == 0;
        } catch (const FileError &failure) {
            // Not through the save: it reports what the sink meets, this is IN's.
            readFailure = failure;
            return false;
        }
    };
    try {
        WriteWholeFile(out.toStdString(), size, content);
    } catch (const FileError &) {
        if (g_stopSignal != 0)
            StopRequests::endBySignal();
        if (readFailure)
            throw FileError(*readFailure);
        throw;
    }
    // A signal after the last part: the save had all of it and finished, OUT is whole and new.
    if (g_stopSignal != 0)
        StopRequests::endBySignal();
}

} // namespace

int RunBatchCipher(const CommandLine &line)
{
    std::optional<KeyCheckResult> check;
    try {
        check = CheckKeyText(line.key);
    } catch (const EConvertError &failure) {
        // As the error box shows it.
        PrintWindowText(WithFinalFullStop(failure.message()));
        return 1;
    }
    if (!check->accepted()) {
        PrintWindowText(check->message());
        return 1;
    }
    try {
        Input input(line.in);
        if (line.in.isEmpty())
            widenPipe(STDIN_FILENO);
        BatchTransform transform(line.run == CommandLine::Run::Encipher, check->key(),
                                 line.out.isEmpty() ? kPart : kSavePart);
        if (line.out.isEmpty())
            toStandardOutput(transform, input);
        else
            toFile(transform, input, line.out);
    } catch (const FileError &failure) {
        // Standard input is named as the system names it; a write to standard output fails as
        // "Stream write error", which names no file.
        const QByteArray in = line.in.isEmpty() ? QByteArrayLiteral("/dev/stdin") : line.in;
        PrintWindowText(FileFailureMessage(failure, failure.step() == FileError::Step::Open ? in : line.out));
        return 1;
    }
    return 0;
}
