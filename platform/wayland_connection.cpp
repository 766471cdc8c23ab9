#include "platform/wayland_connection.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <wayland-client.h>

#include <QGuiApplication>

namespace {

// Where libwayland connects: WAYLAND_DISPLAY, "wayland-0" when unset, in XDG_RUNTIME_DIR unless
// it is a path of its own. Empty when no path can be formed.
std::string compositorSocketPath()
{
    const char *name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name)
        name = "wayland-0";
    if (name[0] == '/')
        return name;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return {};
    return std::string(runtime) + '/' + name;
}

bool isSocketTo(int fd, std::string_view path)
{
    sockaddr_un peer = {};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0 || peer.sun_family != AF_UNIX)
        return false;
    const auto pathOffset = offsetof(sockaddr_un, sun_path);
    if (length <= pathOffset)
        return false;
    const std::size_t pathLength = strnlen(peer.sun_path, length - pathOffset);
    return std::string_view(peer.sun_path, pathLength) == path;
}

// The peer of a stream socket that has gone leaves the socket hung up for good: poll() says so
// whether or not libwayland has read what came before.
bool hungUp(int fd)
{
    pollfd watched = {fd, POLLIN | POLLRDHUP, 0};
    return poll(&watched, 1, 0) == 1 && (watched.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

struct DirCloser
{
    void operator()(DIR *dir) const { closedir(dir); }
};

struct DisplayCloser
{
    void operator()(wl_display *display) const { wl_display_disconnect(display); }
};

struct RegistryDestroyer
{
    void operator()(wl_registry *registry) const { wl_registry_destroy(registry); }
};

// The global through which a compositor offers its own window decorations.
constexpr std::string_view kDecorationManager = "zxdg_decoration_manager_v1";

void noteGlobal(void *data, wl_registry *, std::uint32_t, const char *interface, std::uint32_t)
{
    if (interface && interface == kDecorationManager)
        *static_cast<bool *>(data) = true;
}

void ignoreGlobalRemoved(void *, wl_registry *, std::uint32_t) {}

constexpr wl_registry_listener kGlobalListener = {noteGlobal, ignoreGlobalRemoved};

} // namespace

bool OnWayland()
{
    // "wayland", or "wayland-egl" and the like for the plugin's variants.
    return qGuiApp && QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool WaylandConnectionBroken()
{
    if (!OnWayland())
        return false;
    const std::string path = compositorSocketPath();
    if (path.empty())
        return false;
    const std::unique_ptr<DIR, DirCloser> fds(opendir("/proc/self/fd"));
    if (!fds)
        return false;
    const int listing = dirfd(fds.get());
    while (const dirent *entry = readdir(fds.get())) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == listing)
            continue;
        if (isSocketTo(static_cast<int>(fd), path) && hungUp(static_cast<int>(fd)))
            return true;
    }
    return false;
}

std::optional<bool> CompositorOffersDecorations(const char *display)
{
    const std::unique_ptr<wl_display, DisplayCloser> connection(wl_display_connect(display));
    if (!connection)
        return std::nullopt;
    const std::unique_ptr<wl_registry, RegistryDestroyer> registry(wl_display_get_registry(connection.get()));
    if (!registry)
        return std::nullopt;
    bool offered = false;
    wl_registry_add_listener(registry.get(), &kGlobalListener, &offered);
    // The compositor sends every global in answer to the registry request, before it answers the
    // round trip's sync.
    if (wl_display_roundtrip(connection.get()) < 0)
        return std::nullopt;
    return offered;
}

bool CompositorDrawsTitleBars()
{
    if (!OnWayland())
        return true;
    static const bool draws = CompositorOffersDecorations().value_or(true);
    return draws;
}
