#include "platform/wayland_connection.h"
#include "tests/support/row_name.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <wayland-server.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

// XDG_RUNTIME_DIR set to a folder of the test's own for as long as this lives, where both the
// compositor and the program look for the socket.
class ScopedRuntimeDir
{
public:
    ScopedRuntimeDir()
    {
        if (const char *before = std::getenv("XDG_RUNTIME_DIR"))
            m_before = before;
        setenv("XDG_RUNTIME_DIR", m_dir.path().toLocal8Bit().constData(), 1);
    }
    ~ScopedRuntimeDir()
    {
        if (m_before)
            setenv("XDG_RUNTIME_DIR", m_before->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    ScopedRuntimeDir(const ScopedRuntimeDir &) = delete;
    ScopedRuntimeDir &operator=(const ScopedRuntimeDir &) = delete;

    bool valid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    std::optional<std::string> m_before;
};

// A compositor that offers the named globals and nothing else, serving on a thread of its own.
class FakeCompositor
{
public:
    explicit FakeCompositor(const std::vector<const char *> &globals)
        : m_display(wl_display_create())
    {
        // Only the names are sent to a client that lists the globals; none is bound here.
        for (const char *name : globals)
            m_interfaces.push_back(wl_interface {name, 1, 0, nullptr, 0, nullptr});
        for (const wl_interface &interface : m_interfaces)
            wl_global_create(m_display, &interface, 1, nullptr, bindNothing);
        if (const char *socket = wl_display_add_socket_auto(m_display))
            m_socket = socket;
        m_thread = std::thread([this] { wl_display_run(m_display); });
    }
    ~FakeCompositor()
    {
        wl_display_terminate(m_display);
        m_thread.join();
        wl_display_destroy(m_display);
    }
    FakeCompositor(const FakeCompositor &) = delete;
    FakeCompositor &operator=(const FakeCompositor &) = delete;

    const std::string &socket() const { return m_socket; }

private:
    static void bindNothing(wl_client *, void *, std::uint32_t, std::uint32_t) {}

    wl_display *m_display;
    std::vector<wl_interface> m_interfaces; // reserved before the globals point into it
    std::string m_socket;
    std::thread m_thread;
};

struct GlobalsRow
{
    const char *name;
    std::vector<const char *> globals;
    bool offers;
};

class CompositorDecorations : public testing::TestWithParam<GlobalsRow>
{
};

TEST_P(CompositorDecorations, AreOfferedExactlyWhenTheDecorationManagerIsAGlobal)
{
    const ScopedRuntimeDir runtime;
    ASSERT_TRUE(runtime.valid());
    const FakeCompositor compositor(GetParam().globals);
    ASSERT_FALSE(compositor.socket().empty());

    EXPECT_EQ(CompositorOffersDecorations(compositor.socket().c_str()), GetParam().offers);
}

INSTANTIATE_TEST_SUITE_P(
    Globals, CompositorDecorations,
    testing::Values(GlobalsRow {"DecorationManager",
                                {"wl_compositor", "xdg_wm_base", "zxdg_decoration_manager_v1"},
                                true},
                    GlobalsRow {"DecorationManagerFirst", {"zxdg_decoration_manager_v1", "wl_shm"}, true},
                    GlobalsRow {"ShellWithoutDecorations", {"wl_compositor", "wl_shm", "xdg_wm_base"}, false},
                    // Another protocol of a similar name is not the one Qt uses.
                    GlobalsRow {"OtherDecorationProtocol",
                                {"xdg_wm_base", "org_kde_kwin_server_decoration_manager"},
                                false},
                    GlobalsRow {"NoGlobals", {}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CompositorDecorationsWithoutCompositor, AreUnknown)
{
    const ScopedRuntimeDir runtime;
    ASSERT_TRUE(runtime.valid());

    EXPECT_EQ(CompositorOffersDecorations("no-compositor-here"), std::nullopt);
}

} // namespace
