#include "platform/accessible_text_ranges.h"

#include <new>
#include <utility>

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QLatin1StringView>
#include <QPointer>
#include <QTimer>

namespace {

// Where Qt's bridge serves every accessible object, each at this path followed by "/" and its
// QAccessible id, on the connection it names "a11y" to the accessibility bus.
constexpr QLatin1StringView kBridgePath("/org/a11y/atspi/accessible");
constexpr QLatin1StringView kBridgeConnection("a11y");
constexpr QLatin1StringView kTextInterface("org.a11y.atspi.Text");
constexpr QLatin1StringView kEditableTextInterface("org.a11y.atspi.EditableText");
constexpr uint kWindowCoordinates = 1; // AT-SPI's coordinate types: 0 screen, 1 window, 2 parent

// Offsets asked one by one for a text that offers no range rectangle of its own, as the bridge
// does for the whole range. The program's other texts (the key field, the labels) are single lines,
// whose union the two ends give.
constexpr int kAskedOffsets = 4096;

QAccessibleInterface *accessibleAt(const QString &path)
{
    if (path.size() <= kBridgePath.size() + 1 || !path.startsWith(kBridgePath)
        || path[kBridgePath.size()] != u'/')
        return nullptr;
    bool isId = false;
    const QAccessible::Id id = QStringView(path).mid(kBridgePath.size() + 1).toUInt(&isId);
    QAccessibleInterface *found = isId ? QAccessible::accessibleInterface(id) : nullptr;
    return found && found->isValid() ? found : nullptr;
}

// The union of the rectangles of the offsets [start, end], in screen coordinates.
QRect rangeExtents(QAccessibleInterface *accessible, int start, int end)
{
    QAccessibleTextInterface *text = accessible->textInterface();
    if (const auto *own = dynamic_cast<const AccessibleTextRanges *>(text))
        return own->rangeRect(start, end);
    QRect united = text->characterRect(start);
    if (end - start < kAskedOffsets || accessible->state().multiLine) {
        const int last = end - start < kAskedOffsets ? end : start + kAskedOffsets - 1;
        for (int offset = start + 1; offset <= last; ++offset)
            united |= text->characterRect(offset);
        return united;
    }
    // On one line x only grows: the last character and the end (empty past the text) bound it.
    return united | text->characterRect(end - 1) | text->characterRect(end);
}

// As the bridge does it: relative to the nearest window above the object.
QRect inWindow(QAccessibleInterface *accessible, const QRect &rect)
{
    QAccessibleInterface *window = accessible;
    while (window && window->role() != QAccessible::Window)
        window = window->parent();
    return window ? rect.translated(-window->rect().topLeft()) : rect;
}

// The range [start, end] or [start, end) a request names: its first two arguments, an end of -1
// standing for the end of the text.
std::pair<int, int> rangeAsked(const QList<QVariant> &arguments, const QAccessibleTextInterface &text)
{
    const int end = arguments.at(1).toInt();
    return {arguments.at(0).toInt(), end == -1 ? text.characterCount() : end};
}

// Stands at the bridge's path and answers range extents, copies and cuts for a text; everything
// else, and every object that is not a text, goes to the bridge as before.
class TextRangesHook : public QDBusVirtualObject
{
public:
    using QDBusVirtualObject::QDBusVirtualObject;

    void setBridge(QDBusVirtualObject *bridge) { m_bridge = bridge; }

    QString introspect(const QString &path) const override
    {
        return m_bridge ? m_bridge->introspect(path) : QString();
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        try {
            if (answer(message, connection))
                return true;
        } catch (...) {
            // No memory for the reply: the bridge's own answer is the next best.
        }
        return m_bridge && m_bridge->handleMessage(message, connection);
    }

private:
    static bool answer(const QDBusMessage &message, const QDBusConnection &connection)
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        if (message.interface() == kTextInterface && message.member() == QLatin1String("GetRangeExtents")
            && message.signature() == QLatin1String("iiu"))
            return answerRangeExtents(message, connection);
        if (message.interface() == kEditableTextInterface && message.signature() == QLatin1String("ii")
            && (message.member() == QLatin1String("CopyText")
                || message.member() == QLatin1String("CutText")))
            return answerCopy(message, connection, message.member() == QLatin1String("CutText"));
        return false;
    }

    static bool answerRangeExtents(const QDBusMessage &message, const QDBusConnection &connection)
    {
        QAccessibleInterface *accessible = accessibleAt(message.path());
        if (!accessible || !accessible->textInterface())
            return false;
        const QList<QVariant> arguments = message.arguments();
        const auto [start, end] = rangeAsked(arguments, *accessible->textInterface());
        QRect extents;
        if (end > start) {
            extents = rangeExtents(accessible, start, end);
            if (arguments.at(2).toUInt() == kWindowCoordinates)
                extents = inWindow(accessible, extents);
        }
        // Four integers, not a structure: what AT-SPI's clients read.
        connection.send(message.createReply(
            QList<QVariant> {extents.x(), extents.y(), extents.width(), extents.height()}));
        return true;
    }

    // A copy or cut of [start, end) through the text's own copy, whole and byte for byte. A copy
    // that cannot get its memory answers false and, for a cut, deletes nothing.
    static bool answerCopy(const QDBusMessage &message, const QDBusConnection &connection, bool cut)
    {
        QAccessibleInterface *accessible = accessibleAt(message.path());
        QAccessibleTextInterface *text = accessible ? accessible->textInterface() : nullptr;
        const auto *ranges = dynamic_cast<const AccessibleTextRanges *>(text);
        QAccessibleEditableTextInterface *editable =
            accessible ? accessible->editableTextInterface() : nullptr;
        if (!ranges || (cut && !editable))
            return false;
        const auto [start, end] = rangeAsked(message.arguments(), *text);
        bool copied = false;
        try {
            ranges->copyRange(start, end);
            copied = true;
        } catch (const std::bad_alloc &) {
            // No memory for the copy: the clipboard keeps what it had, and the answer says so.
        }
        if (copied && cut)
            editable->deleteText(start, end);
        connection.send(message.createReply(copied));
        return true;
    }

    QPointer<QDBusVirtualObject> m_bridge;
};

// The hook in the bridge's place, once there is one; the application owns it.
QPointer<TextRangesHook> &hook()
{
    static QPointer<TextRangesHook> current;
    return current;
}

// Once the bridge has registered its objects, takes its place at its path and keeps it behind.
void takeOverFromBridge()
{
    QDBusConnection bus(kBridgeConnection);
    if (!bus.isConnected())
        return;
    auto *bridge = qobject_cast<QDBusVirtualObject *>(bus.objectRegisteredAt(kBridgePath));
    if (!bridge || bridge == hook())
        return;
    if (!hook())
        hook() = new TextRangesHook(QCoreApplication::instance());
    hook()->setBridge(bridge);
    bus.unregisterObject(kBridgePath);
    if (!bus.registerVirtualObject(kBridgePath, hook(), QDBusConnection::SubPath))
        bus.registerVirtualObject(kBridgePath, bridge, QDBusConnection::SubPath);
}

// The bridge turns accessibility on, then registers its objects: the take-over waits a turn of
// the loop.
class BridgeWatch : public QAccessible::ActivationObserver
{
public:
    void accessibilityActiveChanged(bool active) override
    {
        if (active && QCoreApplication::instance())
            QTimer::singleShot(0, QCoreApplication::instance(), takeOverFromBridge);
    }
};

} // namespace

void InstallAccessibleTextRanges()
{
    static BridgeWatch watch;
    static const bool installed = [] {
        QAccessible::installActivationObserver(&watch);
        return true;
    }();
    (void)installed;
    watch.accessibilityActiveChanged(QAccessible::isActive());
}

bool AccessibleTextRangesInFront()
{
    const QDBusConnection bus(kBridgeConnection);
    return hook() && bus.isConnected() && bus.objectRegisteredAt(kBridgePath) == hook();
}
