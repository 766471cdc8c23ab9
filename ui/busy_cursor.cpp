/*
 * Pushes a wait cursor onto the application's override stack when the byte count reaches the
 * threshold, and on destruction pops it only if this object pushed one.
 */
#include "ui/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

BusyCursor::Watch &watch()
{
    static BusyCursor::Watch current;
    return current;
}

} // namespace

BusyCursor::BusyCursor(std::uint64_t bytes)
    : m_shown(bytes >= kFromBytes)
{
    if (!m_shown)
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    if (watch())
        watch()(bytes);
}

BusyCursor::~BusyCursor()
{
    if (m_shown)
        QGuiApplication::restoreOverrideCursor();
}

BusyCursor::ScopedWatch::ScopedWatch(Watch watch)
    : ScopedOverride<Watch>(::watch(), std::move(watch))
{}
