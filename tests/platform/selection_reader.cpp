// A bare X client that reads a selection as another program does, straight over xcb, and tells
// how it came: the bytes go to standard output; standard error gets "type=NAME parts=N" once the
// transfer ended (parts is 0 for the whole at once, else the parts of an INCR transfer).
//
//   selection_reader SELECTION TARGET [--quit-after N | --stall-after N | --pause-after N]
//
// --quit-after N exits (its window going with its connection) once N parts were read;
// --stall-after N stops reading after N parts and sleeps until killed; --pause-after N prints
// "paused" to standard error after N parts and goes on when a line arrives on standard input.
// Exit status: 0 read, 2 refused (no property), 3 no answer within 10 s.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t *c, const std::string &name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

std::string atomName(xcb_connection_t *c, xcb_atom_t a)
{
    xcb_get_atom_name_reply_t *reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
    std::string name = reply ? std::string(xcb_get_atom_name_name(reply),
                                           static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)))
                             : std::string("?");
    std::free(reply);
    return name;
}

// The next event of `type` for `window`, waiting at most ten seconds; null when none came.
xcb_generic_event_t *waitFor(xcb_connection_t *c, std::uint8_t type)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7F) == type)
                return event;
            std::free(event);
        }
        if (xcb_connection_has_error(c))
            return nullptr;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return nullptr;
}

struct Property
{
    xcb_atom_t type = XCB_ATOM_NONE;
    std::string bytes;
};

// Reads the property whole and deletes it.
Property take(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
    Property got;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4), nullptr);
    if (reply) {
        got.type = reply->type;
        got.bytes.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    }
    std::free(reply);
    return got;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 5) {
        std::cerr << "usage: selection_reader SELECTION TARGET [--quit-after N | --stall-after N | "
                     "--pause-after N]\n";
        return 1;
    }
    const std::string mode = argc == 5 ? argv[3] : "";
    const int after = argc == 5 ? std::atoi(argv[4]) : -1;

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    // Closed on every way out: the window goes with it.
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)> closing(c, xcb_disconnect);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t events[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, events);
    const xcb_atom_t selection =
        std::strcmp(argv[1], "primary") == 0 ? xcb_atom_t(XCB_ATOM_PRIMARY) : atom(c, "CLIPBOARD");
    const xcb_atom_t target = atom(c, argv[2]);
    const xcb_atom_t property = atom(c, "VELUMO_READ");
    const xcb_atom_t incr = atom(c, "INCR");
    xcb_convert_selection(c, window, selection, target, property, XCB_CURRENT_TIME);
    xcb_flush(c);

    xcb_generic_event_t *notice = waitFor(c, XCB_SELECTION_NOTIFY);
    if (!notice)
        return 3;
    const bool refused = reinterpret_cast<xcb_selection_notify_event_t *>(notice)->property == XCB_ATOM_NONE;
    std::free(notice);
    if (refused)
        return 2;

    Property first = take(c, window, property);
    xcb_flush(c);
    if (first.type != incr) {
        std::cout << first.bytes;
        std::cerr << "type=" << atomName(c, first.type) << " parts=0\n";
        return 0;
    }
    int parts = 0;
    xcb_atom_t type = XCB_ATOM_NONE;
    for (;;) {
        // Each new value of the property is the next part; the part of no bytes ends the transfer.
        xcb_generic_event_t *event = waitFor(c, XCB_PROPERTY_NOTIFY);
        if (!event)
            return 3;
        const auto *change = reinterpret_cast<xcb_property_notify_event_t *>(event);
        const bool part = change->atom == property && change->state == XCB_PROPERTY_NEW_VALUE;
        std::free(event);
        if (!part)
            continue;
        if (parts == after) {
            if (mode == "--quit-after")
                return 0; // the connection closes, and the window with it
            if (mode == "--stall-after") {
                for (;;)
                    std::this_thread::sleep_for(std::chrono::seconds(1));
            }
            if (mode == "--pause-after") {
                std::cerr << "paused" << std::endl;
                std::string line;
                std::getline(std::cin, line);
            }
        }
        Property got = take(c, window, property);
        xcb_flush(c);
        if (got.bytes.empty())
            break;
        type = got.type;
        std::cout << got.bytes;
        ++parts;
    }
    std::cout.flush();
    std::cerr << "type=" << atomName(c, type) << " parts=" << parts << "\n";
    return 0;
}
