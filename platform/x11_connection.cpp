#include "platform/x11_connection.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <xcb/xcb.h>

#include <QGuiApplication>

namespace {

// How long a window manager may take to answer a frame-extents request, or to take away the frame
// of a window that was unmapped. Openbox does either within a millisecond, and within tens of
// milliseconds on a machine whose every core is busy; one that never does must not hold up a box
// or an action for long.
constexpr auto kFrameExtentsWait = std::chrono::milliseconds(1000);
constexpr auto kFrameExtentsPoll = std::chrono::milliseconds(2);

xcb_connection_t *connection()
{
    const auto *app = qGuiApp;
    if (!app)
        return nullptr;
    const auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The connection while it works, else nothing: requests on a broken one are not worth making.
xcb_connection_t *workingConnection()
{
    xcb_connection_t *c = connection();
    return c && xcb_connection_has_error(c) == 0 ? c : nullptr;
}

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootOf(xcb_connection_t *c, xcb_window_t window)
{
    const Reply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    return reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
}

bool windowManagerSupports(xcb_connection_t *c, xcb_window_t root, xcb_atom_t feature)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == feature)
            return true;
    }
    return false;
}

std::optional<QMargins> frameExtents(xcb_connection_t *c, xcb_window_t window, xcb_atom_t extents)
{
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    // The property's order is left, right, top, bottom.
    return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                    static_cast<int>(v[3]));
}

} // namespace

bool OnX11()
{
    return connection() != nullptr;
}

bool X11ConnectionBroken()
{
    xcb_connection_t *c = connection();
    return c && xcb_connection_has_error(c) != 0;
}

bool IsDeleteWindowRequest(const void *xcbEvent, WId window)
{
    const auto *event = static_cast<const xcb_generic_event_t *>(xcbEvent);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *message = static_cast<const xcb_client_message_event_t *>(xcbEvent);
    if (message->window != window || message->format != 32)
        return false;
    xcb_connection_t *c = workingConnection();
    if (!c)
        return false;
    static const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    static const xcb_atom_t deleteWindow = atom(c, "WM_DELETE_WINDOW");
    return message->type == protocols && message->data.data32[0] == deleteWindow;
}

std::optional<QMargins> RequestFrameExtents(WId window)
{
    xcb_connection_t *c = workingConnection();
    if (!c || !window)
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window);
    const xcb_window_t root = rootOf(c, id);
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    if (root == XCB_WINDOW_NONE || !windowManagerSupports(c, root, request))
        return std::nullopt;

    // The window manager works the frame out from the hints already on the window (its type,
    // its size limits) and puts it into _NET_FRAME_EXTENTS. It may do so before it is done with
    // the request: openbox sets the property, then fits the window's size to its hints, then sets
    // the property again. It takes the next request only once it is done with this one, so the
    // answer to a second one says that the first has been carried out whole.
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    std::optional<QMargins> margins;
    for (int round = 0; round < 2; ++round) {
        xcb_delete_property(c, id, extents);
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = request;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(c);
        const auto deadline = std::chrono::steady_clock::now() + kFrameExtentsWait;
        while (!(margins = frameExtents(c, id, extents))) {
            if (std::chrono::steady_clock::now() >= deadline)
                return std::nullopt;
            std::this_thread::sleep_for(kFrameExtentsPoll);
        }
    }
    return margins;
}

bool IsStateChange(const void *xcbEvent, WId window)
{
    const auto *event = static_cast<const xcb_generic_event_t *>(xcbEvent);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *change = static_cast<const xcb_property_notify_event_t *>(xcbEvent);
    if (change->window != window)
        return false;
    xcb_connection_t *c = workingConnection();
    if (!c)
        return false;
    static const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    return change->atom == state;
}

SizeStates ReadSizeStates(WId window)
{
    SizeStates states;
    xcb_connection_t *c = workingConnection();
    if (!c || !window)
        return states;
    static const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    static const xcb_atom_t vertical = atom(c, "_NET_WM_STATE_MAXIMIZED_VERT");
    static const xcb_atom_t horizontal = atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ");
    static const xcb_atom_t fullScreen = atom(c, "_NET_WM_STATE_FULLSCREEN");
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window), state, XCB_ATOM_ATOM, 0, 1024),
        nullptr));
    if (!reply || reply->format != 32)
        return states;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i) {
        states.maximisedVertically |= atoms[i] == vertical;
        states.maximisedHorizontally |= atoms[i] == horizontal;
        states.fullScreen |= atoms[i] == fullScreen;
    }
    return states;
}

void RequestSizeStatesRemoved(WId window, SizeStates states)
{
    xcb_connection_t *c = workingConnection();
    if (!c || !window || !states.any())
        return;
    const auto id = static_cast<xcb_window_t>(window);
    const xcb_window_t root = rootOf(c, id);
    if (root == XCB_WINDOW_NONE)
        return;
    const auto send = [&](xcb_atom_t first, xcb_atom_t second) {
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = atom(c, "_NET_WM_STATE");
        message.data.data32[0] = 0; // _NET_WM_STATE_REMOVE
        message.data.data32[1] = first;
        message.data.data32[2] = second;
        message.data.data32[3] = 1; // from a normal application
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
    };
    // Both axes in one message, so that the window manager restores the geometry once.
    if (states.maximisedVertically || states.maximisedHorizontally) {
        send(atom(c, "_NET_WM_STATE_MAXIMIZED_VERT"), atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    }
    if (states.fullScreen)
        send(atom(c, "_NET_WM_STATE_FULLSCREEN"), XCB_ATOM_NONE);
    xcb_flush(c);
}

std::optional<QSize> DeviceSize(WId window)
{
    xcb_connection_t *c = workingConnection();
    if (!c || !window)
        return std::nullopt;
    const Reply<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, static_cast<xcb_window_t>(window)), nullptr));
    if (!reply)
        return std::nullopt;
    return QSize(reply->width, reply->height);
}

void MoveClientTo(WId window, QPoint devicePosition)
{
    xcb_connection_t *c = workingConnection();
    if (!c || !window)
        return;
    const uint32_t values[] = {static_cast<uint32_t>(devicePosition.x()),
                               static_cast<uint32_t>(devicePosition.y())};
    xcb_configure_window(c, static_cast<xcb_window_t>(window), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                         values);
    xcb_flush(c);
}

void SetExactTitle(WId window, std::string_view utf8)
{
    xcb_connection_t *c = workingConnection();
    if (!c || !window)
        return;
    const auto id = static_cast<xcb_window_t>(window);
    const auto length = static_cast<uint32_t>(utf8.size());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 8,
                        length, utf8.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, atom(c, "UTF8_STRING"), 8, length,
                        utf8.data());
    xcb_flush(c);
}

void RemoveIcon(WId window)
{
    xcb_connection_t *c = workingConnection();
    if (!c || !window)
        return;
    xcb_delete_property(c, static_cast<xcb_window_t>(window), atom(c, "_NET_WM_ICON"));
    xcb_flush(c);
}

WId FrameOf(WId window)
{
    xcb_connection_t *c = workingConnection();
    if (!c || !window)
        return 0;
    // The frame is the root's child that holds the window, perhaps in windows of its own within.
    auto inner = static_cast<xcb_window_t>(window);
    for (int depth = 0; depth < 16; ++depth) {
        const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, inner), nullptr));
        if (!tree)
            return 0;
        if (tree->parent == tree->root)
            return inner == static_cast<xcb_window_t>(window) ? 0 : WId(inner);
        inner = tree->parent;
    }
    return 0;
}

void WaitUntilFrameGone(WId frame)
{
    xcb_connection_t *c = workingConnection();
    if (!c || !frame)
        return;
    // Destroyed (no attributes) or unmapped.
    const auto shown = [&] {
        const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(frame)), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    };
    const auto deadline = std::chrono::steady_clock::now() + kFrameExtentsWait;
    while (shown() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kFrameExtentsPoll);
}

void SyncWithX11()
{
    xcb_connection_t *c = workingConnection();
    if (!c)
        return;
    // Any request with a reply: the server answers only after everything sent before it.
    const Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}
