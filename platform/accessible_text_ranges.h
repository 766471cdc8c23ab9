#pragma once

#include <QRect>

// Qt's bridge to the AT-SPI bus answers a text's range extents by asking for the rectangle of
// every offset in the range, one call each: over a text of hundreds of megabytes a single request
// would hold the window for seconds. It copies and cuts a range through the text's characters,
// which a long text gives only in part and a text of bytes gives with stand-ins. The hook
// installed here answers those requests itself for a text that offers the ranges below, and hands
// every other request to the bridge.

// An accessible text that handles a range as a whole.
class AccessibleTextRanges
{
public:
    // The union of the characters' rectangles over [start, end], both included as the bridge takes
    // them, in bounded time; in screen coordinates, as characterRect's are.
    virtual QRect rangeRect(int start, int end) const = 0;
    // Puts [start, end) on the clipboard exactly, as the text's own copy does. Throws when there is
    // no memory for it, and then the clipboard is as it was.
    virtual void copyRange(int start, int end) const = 0;

protected:
    ~AccessibleTextRanges() = default;
};

// Puts the hook in front of the bridge once the bridge is on the bus, and again whenever
// accessibility comes on. Safe to call more than once; where there is no bridge it does nothing.
void InstallAccessibleTextRanges();

// True while the hook stands in front of the bridge.
bool AccessibleTextRangesInFront();
