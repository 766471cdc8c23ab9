#pragma once

#include <QRect>

// Qt's bridge to the AT-SPI bus answers a text's range extents by asking for the rectangle of
// every offset in the range, one call each: over a text of hundreds of megabytes a single request
// would hold the window for seconds. The hook installed here answers that request itself, from the
// text's own range rectangle where it offers one, and hands every other request to the bridge.

// An accessible text that gives the union of its characters' rectangles over a range in bounded
// time. The range is [start, end], both included, as the bridge takes it; the rectangle is in screen
// coordinates, as characterRect's are.
class AccessibleRangeExtents
{
public:
    virtual QRect rangeRect(int start, int end) const = 0;

protected:
    ~AccessibleRangeExtents() = default;
};

// Puts the hook in front of the bridge once the bridge is on the bus, and again whenever
// accessibility comes on. Safe to call more than once; where there is no bridge it does nothing.
void InstallAccessibleRangeExtents();

// True while the hook stands in front of the bridge.
bool AccessibleRangeExtentsInFront();
