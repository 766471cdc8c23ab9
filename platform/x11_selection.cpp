#include "platform/x11_selection.h"

#include "core/windows1252.h"
#include "platform/x11_connection.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

// The most bytes one part holds: the one buffer every transfer writes its parts into, and what a
// reading program holds in the X server at a time. Measured with `xclip -o` of 100 MiB under Xvfb
// on a loaded machine, beside xclip serving the same bytes: parts of 512 KiB took 1.30x its time,
// 1 MiB 1.17-1.27x, 2 MiB 1.24x, 4 MiB 1.6x, 8 MiB 1.8x (xclip serves parts of about 1 MiB too).
constexpr std::size_t kPartBytes = std::size_t(1) << 20;
// What a ChangeProperty request needs beside its data.
constexpr std::size_t kChangePropertyHeader = 24;
// How often transfers are looked at for a program that stopped reading.
constexpr auto kIdleCheck = 250ms;
// X's error code for a window that does not exist (any more).
constexpr std::uint8_t kBadWindow = 3;

std::chrono::milliseconds &handoverTimeout()
{
    static std::chrono::milliseconds timeout = 5s; // Qt's own for its transfers
    return timeout;
}

enum class Encoding {
    Bytes, // the bytes as they are
    Utf8,
    Latin1,
};

// The bytes of a snapshot from `at` on, as far as its piece goes.
std::string_view bytesFrom(const TextSnapshot &snapshot, TextSnapshot::Pos at)
{
    const auto [first, second] = snapshot.pieces();
    const auto offset = static_cast<std::size_t>(at);
    if (offset < first.size())
        return first.substr(offset);
    return second.substr(std::min(offset - first.size(), second.size()));
}

// One program reading one selection into one property of its window.
struct Transfer
{
    xcb_window_t requestor = XCB_WINDOW_NONE;
    xcb_atom_t property = XCB_ATOM_NONE;
    xcb_atom_t type = XCB_ATOM_NONE;
    Encoding encoding = Encoding::Bytes;
    TextSnapshot bytes;
    TextSnapshot::Pos at = 0; // the bytes handed over so far
    std::chrono::steady_clock::time_point lastRead;
};

class SelectionServer : public QObject, public QAbstractNativeEventFilter
{
public:
    // The server of this process, made the first time on X11; null on any other platform.
    static SelectionServer *instance();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    int transfers() const { return static_cast<int>(m_transfers.size()); }

private:
    explicit SelectionServer(xcb_connection_t *connection);
    ~SelectionServer() override;

    bool handle(const xcb_generic_event_t &event);
    bool answer(const xcb_selection_request_event_t &request);
    void propertyDeleted(const xcb_property_notify_event_t &event);
    void windowGone(xcb_window_t window);
    void dropIdle();
    // Writes the transfer's next part into m_part: the bytes it took and what they made.
    cp1252::EncodedPart nextPart(const Transfer &transfer);
    void notify(const xcb_selection_request_event_t &request, xcb_atom_t property);
    void end(std::vector<Transfer>::iterator transfer);
    xcb_atom_t intern(const QString &name);

    xcb_connection_t *m_connection;
    std::size_t m_partBytes;
    std::unique_ptr<char[]> m_part;
    std::vector<Transfer> m_transfers;
    // Windows whose transfers ended lately: an error about one of them is for a request made
    // before its end, and concerns no one.
    std::array<xcb_window_t, 16> m_ended {};
    std::size_t m_nextEnded = 0;
    QTimer m_idleCheck;
    QHash<QString, xcb_atom_t> m_atoms;
    xcb_atom_t m_clipboard;
    xcb_atom_t m_incr;
    xcb_atom_t m_utf8String;
    xcb_atom_t m_text;
    xcb_atom_t m_textPlain;
    xcb_atom_t m_textPlainUtf8;
    xcb_atom_t m_clipTemporary;
};

SelectionServer *SelectionServer::instance()
{
    static QPointer<SelectionServer> server;
    if (!server) {
        auto *app = qGuiApp;
        auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection() || X11ConnectionBroken())
            return nullptr;
        server = new SelectionServer(x11->connection());
    }
    return server;
}

SelectionServer::SelectionServer(xcb_connection_t *connection)
    : QObject(QCoreApplication::instance())
    , m_connection(connection)
{
    // The most a request may carry (in units of four bytes), the part's data and its header.
    const std::size_t maxRequest = std::size_t(xcb_get_maximum_request_length(connection)) * 4;
    m_partBytes = std::min(kPartBytes, maxRequest - kChangePropertyHeader) & ~std::size_t(3);
    m_part = std::make_unique<char[]>(m_partBytes);
    m_clipboard = intern(QStringLiteral("CLIPBOARD"));
    m_incr = intern(QStringLiteral("INCR"));
    m_utf8String = intern(QStringLiteral("UTF8_STRING"));
    m_text = intern(QStringLiteral("TEXT"));
    m_textPlain = intern(QStringLiteral("text/plain"));
    m_textPlainUtf8 = intern(QStringLiteral("text/plain;charset=utf-8"));
    m_clipTemporary = intern(QStringLiteral("CLIP_TEMPORARY"));
    m_idleCheck.setInterval(kIdleCheck);
    connect(&m_idleCheck, &QTimer::timeout, this, &SelectionServer::dropIdle);
    QCoreApplication::instance()->installNativeEventFilter(this);
    // Qt's own clipboard goes on serving while the application ends (a clipboard manager takes
    // the copy then, and Qt waits for it without running the event loop that transfers need).
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        m_transfers.clear();
        m_idleCheck.stop();
    });
}

SelectionServer::~SelectionServer()
{
    // Nothing more is sent: the connection may be closing with the application.
    if (auto *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

xcb_atom_t SelectionServer::intern(const QString &name)
{
    if (const auto known = m_atoms.constFind(name); known != m_atoms.constEnd())
        return *known;
    const QByteArray latin1 = name.toLatin1();
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        m_connection,
        xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(latin1.size()), latin1.constData()),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    if (atom != XCB_ATOM_NONE)
        m_atoms.insert(name, atom);
    return atom;
}

bool SelectionServer::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    try {
        return handle(*static_cast<const xcb_generic_event_t *>(message));
    } catch (const std::exception &) {
        // Out of memory for a transfer: Qt's way answers, or the program gets nothing more.
        return false;
    }
}

bool SelectionServer::handle(const xcb_generic_event_t &event)
{
    switch (event.response_type & 0x7F) {
    case 0: {
        // An error: one about a window that went away during its transfer ends that transfer and
        // is no fault to report.
        const auto *error = reinterpret_cast<const xcb_generic_error_t *>(&event);
        if (error->error_code != kBadWindow)
            return false;
        const bool ours = std::find(m_ended.begin(), m_ended.end(), error->resource_id) != m_ended.end()
            || std::any_of(m_transfers.begin(), m_transfers.end(),
                           [&](const Transfer &t) { return t.requestor == error->resource_id; });
        windowGone(error->resource_id);
        return ours;
    }
    case XCB_SELECTION_REQUEST:
        return answer(*reinterpret_cast<const xcb_selection_request_event_t *>(&event));
    case XCB_PROPERTY_NOTIFY:
        propertyDeleted(*reinterpret_cast<const xcb_property_notify_event_t *>(&event));
        return false;
    case XCB_DESTROY_NOTIFY:
        windowGone(reinterpret_cast<const xcb_destroy_notify_event_t *>(&event)->window);
        return false;
    default:
        return false;
    }
}

bool SelectionServer::answer(const xcb_selection_request_event_t &request)
{
    QClipboard::Mode mode = QClipboard::Clipboard;
    if (request.selection == XCB_ATOM_PRIMARY)
        mode = QClipboard::Selection;
    else if (request.selection != m_clipboard)
        return false;
    // Motif's clients take no transfer in parts; neither does Qt give them one.
    if (request.property == m_clipTemporary)
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    const bool owned =
        mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection();
    const auto *offer = owned ? qobject_cast<const HandedOverBytes *>(clipboard->mimeData(mode)) : nullptr;
    if (!offer)
        return false;

    Transfer transfer;
    if (request.target == m_utf8String || request.target == m_textPlain
        || request.target == m_textPlainUtf8) {
        transfer.encoding = Encoding::Utf8;
        transfer.type = request.target;
    } else if (request.target == XCB_ATOM_STRING || request.target == m_text) {
        // TEXT as Qt gives it, in Latin-1, and typed as what it is.
        transfer.encoding = Encoding::Latin1;
        transfer.type = XCB_ATOM_STRING;
    } else if (request.target == intern(offer->bytesFormat())) {
        transfer.encoding = Encoding::Bytes;
        transfer.type = request.target;
    } else {
        return false;
    }
    std::optional<TextSnapshot> bytes = offer->handedOver();
    if (!bytes)
        return false;
    transfer.bytes = std::move(*bytes);
    transfer.requestor = request.requestor;
    // An old client names no property: the target is the property.
    transfer.property = request.property != XCB_ATOM_NONE ? request.property : request.target;

    const cp1252::EncodedPart first = nextPart(transfer);
    if (static_cast<TextSnapshot::Pos>(first.read) == transfer.bytes.size()) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property,
                            transfer.type, 8, static_cast<std::uint32_t>(first.written), m_part.get());
        notify(request, transfer.property);
        return true;
    }
    // In parts: the program deletes the INCR property once it has read it, and each part after
    // that, which asks for the next; a part of no bytes ends it. The size given is the least the
    // program gets (each byte is at least one).
    const std::uint32_t events[] = {XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_change_window_attributes(m_connection, transfer.requestor, XCB_CW_EVENT_MASK, events);
    const auto atLeast =
        static_cast<std::uint32_t>(std::min<TextSnapshot::Pos>(transfer.bytes.size(), UINT32_MAX));
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property, m_incr,
                        32, 1, &atLeast);
    transfer.lastRead = std::chrono::steady_clock::now();
    // A program asking again into the same property starts over.
    std::erase_if(m_transfers, [&](const Transfer &t) {
        return t.requestor == transfer.requestor && t.property == transfer.property;
    });
    m_transfers.push_back(std::move(transfer));
    if (!m_idleCheck.isActive())
        m_idleCheck.start();
    notify(request, m_transfers.back().property);
    return true;
}

cp1252::EncodedPart SelectionServer::nextPart(const Transfer &transfer)
{
    // From the first piece of the snapshot on into the second, while the part has room.
    cp1252::EncodedPart part;
    while (part.written < m_partBytes) {
        const std::string_view bytes =
            bytesFrom(transfer.bytes, transfer.at + static_cast<TextSnapshot::Pos>(part.read));
        if (bytes.empty())
            break;
        char *out = m_part.get() + part.written;
        const std::size_t room = m_partBytes - part.written;
        cp1252::EncodedPart piece;
        switch (transfer.encoding) {
        case Encoding::Utf8:
            piece = cp1252::encodeUtf8Part(bytes, out, room);
            break;
        case Encoding::Latin1:
            piece.read = piece.written = std::min(bytes.size(), room);
            cp1252::encodeLatin1Into(bytes.substr(0, piece.read), out);
            break;
        case Encoding::Bytes:
            piece.read = piece.written = std::min(bytes.size(), room);
            std::memcpy(out, bytes.data(), piece.read);
            break;
        }
        if (piece.read == 0)
            break; // the next character does not fit
        part.read += piece.read;
        part.written += piece.written;
    }
    return part;
}

void SelectionServer::propertyDeleted(const xcb_property_notify_event_t &event)
{
    if (event.state != XCB_PROPERTY_DELETE)
        return;
    const auto transfer = std::find_if(m_transfers.begin(), m_transfers.end(), [&](const Transfer &t) {
        return t.requestor == event.window && t.property == event.atom;
    });
    if (transfer == m_transfers.end())
        return;
    const cp1252::EncodedPart part = nextPart(*transfer);
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, transfer->requestor, transfer->property,
                        transfer->type, 8, static_cast<std::uint32_t>(part.written), m_part.get());
    transfer->at += static_cast<TextSnapshot::Pos>(part.read);
    transfer->lastRead = std::chrono::steady_clock::now();
    if (part.written == 0)
        end(transfer); // the part of no bytes went: done
    xcb_flush(m_connection);
}

void SelectionServer::windowGone(xcb_window_t window)
{
    for (auto t = m_transfers.begin(); t != m_transfers.end();) {
        if (t->requestor == window) {
            end(t);
            t = m_transfers.begin();
        } else {
            ++t;
        }
    }
}

void SelectionServer::dropIdle()
{
    const auto now = std::chrono::steady_clock::now();
    for (auto t = m_transfers.begin(); t != m_transfers.end();) {
        if (now - t->lastRead > handoverTimeout()) {
            end(t);
            t = m_transfers.begin();
        } else {
            ++t;
        }
    }
    xcb_flush(m_connection);
}

void SelectionServer::end(std::vector<Transfer>::iterator transfer)
{
    const xcb_window_t window = transfer->requestor;
    m_transfers.erase(transfer);
    if (std::none_of(m_transfers.begin(), m_transfers.end(),
                     [&](const Transfer &t) { return t.requestor == window; })) {
        // The window's events are no longer needed; a window gone meanwhile makes an error that
        // the filter takes.
        const std::uint32_t none[] = {XCB_EVENT_MASK_NO_EVENT};
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, none);
        m_ended[m_nextEnded] = window;
        m_nextEnded = (m_nextEnded + 1) % m_ended.size();
    }
    if (m_transfers.empty())
        m_idleCheck.stop();
}

void SelectionServer::notify(const xcb_selection_request_event_t &request, xcb_atom_t property)
{
    xcb_selection_notify_event_t notice {};
    notice.response_type = XCB_SELECTION_NOTIFY;
    notice.time = request.time;
    notice.requestor = request.requestor;
    notice.selection = request.selection;
    notice.target = request.target;
    notice.property = property;
    // Events go over the wire as 32 bytes.
    std::array<char, 32> wire {};
    std::memcpy(wire.data(), &notice, sizeof notice);
    xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, wire.data());
    xcb_flush(m_connection);
}

} // namespace

HandedOverBytes::HandedOverBytes(QString bytesFormat)
    : m_bytesFormat(std::move(bytesFormat))
{
    SelectionServer::instance();
}

int X11HandoversInProgress()
{
    const SelectionServer *server = SelectionServer::instance();
    return server ? server->transfers() : 0;
}

ScopedHandoverTimeout::ScopedHandoverTimeout(std::chrono::milliseconds timeout)
    : ScopedOverride(handoverTimeout(), timeout)
{}
