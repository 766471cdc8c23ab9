#pragma once

#include "core/scoped_override.h"

#include <cstdint>
#include <functional>

// The wait cursor over the whole program for as long as it lives, for work on the event loop's
// one thread that keeps the windows from answering: an open, a save or a cipher action. It goes
// up only when the work involves at least kFromBytes bytes (the file's size for an open, the
// area's for a save or a cipher), so that short work on small texts does not flicker it; a timer
// could not switch it on part-way through instead, since no event runs until the work is over.
// A failure that ends the work unwinds through it, so the cursor is back to normal before the
// guard shows the error box.
class BusyCursor
{
public:
    static constexpr std::uint64_t kFromBytes = std::uint64_t {8} << 20; // 8 MiB

    explicit BusyCursor(std::uint64_t bytes);
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

    // Tests see each wait cursor go up: the function gets the bytes of the work it is for.
    using Watch = std::function<void(std::uint64_t bytes)>;
    class ScopedWatch : public ScopedOverride<Watch>
    {
    public:
        explicit ScopedWatch(Watch watch);
    };

private:
    bool m_shown;
};
