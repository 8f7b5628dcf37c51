// Pictures of the screen read from a real X server: run under Xvfb (with_xvfb.sh --screen
// 1280x800x24), and under a headless weston whose Xwayland holds no pixels of the windows on
// screen (with_weston.sh). Usage: ... morvi_x11_screen_picture_test --gtest_filter=...

#include "cue/x11_screen_picture.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cue/x11_picture_ways.h"
#include "support/subprocess_exit.h"

// Last: X11's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

namespace morvi {
namespace {

constexpr int kRootWidth = 1280;
constexpr int kRootHeight = 800;

struct Rgb {
    int red;
    int green;
    int blue;

    bool operator==(const Rgb&) const = default;
};

Rgb pixel_of(const CueImage& picture, int x, int y) {
    const unsigned char* row =
        cairo_image_surface_get_data(picture.get()) +
        static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(picture.get());
    const std::uint32_t value = reinterpret_cast<const std::uint32_t*>(row)[x];
    return {static_cast<int>(value >> 16 & 0xff), static_cast<int>(value >> 8 & 0xff),
            static_cast<int>(value & 0xff)};
}

// A plain rectangle of one colour on the screen: a window the server paints itself.
struct Patch {
    int x;
    int y;
    int width;
    int height;
    Rgb colour;
};

class OnAnXServer : public ::testing::Test {
  protected:
    OnAnXServer() : display_{XOpenDisplay(nullptr)} {}
    ~OnAnXServer() override {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }

    void SetUp() override { ASSERT_NE(display_, nullptr) << "no X display"; }

    // Shows the patches above everything, unmanaged, and waits until they are mapped.
    void show(const std::vector<Patch>& patches) {
        for (const Patch& patch : patches) {
            XSetWindowAttributes attributes{};
            attributes.override_redirect = True;
            attributes.background_pixel = static_cast<unsigned long>(
                patch.colour.red << 16 | patch.colour.green << 8 | patch.colour.blue);
            const Window window =
                XCreateWindow(display_, DefaultRootWindow(display_), patch.x, patch.y,
                              static_cast<unsigned>(patch.width),
                              static_cast<unsigned>(patch.height), 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
            XMapRaised(display_, window);
        }
        XSync(display_, False);
    }

    // Takes pictures of `area` until one shows every patch in its place; false when none did
    // after a generous wait.
    static bool shows(ScreenPicture& pictures, const CueScreen& area,
                      const std::vector<Patch>& patches, std::string& fault) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{20};
        while (std::chrono::steady_clock::now() < deadline) {
            fault = check(pictures.take(area), area, patches);
            if (fault.empty()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds{5});
        }
        return false;
    }

    // Empty when the picture shows the patches where they are on the screen.
    static std::string check(const CueImage& picture, const CueScreen& area,
                             const std::vector<Patch>& patches) {
        if (picture == nullptr) {
            return "no picture";
        }
        if (cairo_image_surface_get_format(picture.get()) != CAIRO_FORMAT_RGB24 ||
            cairo_image_surface_get_width(picture.get()) != area.width ||
            cairo_image_surface_get_height(picture.get()) != area.height) {
            return "not an RGB24 picture of the area's size";
        }
        for (const Patch& patch : patches) {
            for (int y = patch.y; y < patch.y + patch.height; ++y) {
                for (int x = patch.x; x < patch.x + patch.width; ++x) {
                    const int left = x - area.x;
                    const int top = y - area.y;
                    if (left < 0 || top < 0 || left >= area.width || top >= area.height) {
                        continue;
                    }
                    if (!(pixel_of(picture, left, top) == patch.colour)) {
                        return "wrong colour at " + std::to_string(x) + "," + std::to_string(y);
                    }
                }
            }
        }
        return {};
    }

    Display* display_;
};

const std::vector<Patch> kPatches{{100, 60, 40, 30, {255, 0, 0}},
                                  {140, 60, 40, 30, {0, 255, 0}},
                                  {100, 90, 80, 20, {0, 0, 255}},
                                  {185, 75, 1, 1, {250, 252, 250}}};

using X11ScreenPictureTest = OnAnXServer;

TEST_F(X11ScreenPictureTest, ShowsTheWindowsOnScreenWhereTheyAre) {
    ASSERT_TRUE(x_server_holds_window_pixels(display_));
    const std::unique_ptr<ScreenPicture> pictures = make_x11_screen_picture(display_);
    ASSERT_NE(pictures, nullptr);
    show(kPatches);
    std::string fault;
    // The area reaches beyond the patches, which lie away from its origin.
    EXPECT_TRUE(shows(*pictures, {90, 50, 101, 71}, kPatches, fault)) << fault;
    // The whole screen, and a single pixel in a patch.
    EXPECT_TRUE(shows(*pictures, {0, 0, kRootWidth, kRootHeight}, kPatches, fault)) << fault;
    EXPECT_TRUE(shows(*pictures, {185, 75, 1, 1}, kPatches, fault)) << fault;
}

TEST_F(X11ScreenPictureTest, AnAreaNotWhollyOnTheScreenGivesNoPicture) {
    const std::unique_ptr<X11ScreenPicture> pictures =
        X11ScreenPicture::connect(DisplayString(display_));
    ASSERT_NE(pictures, nullptr);
    for (const CueScreen area :
         {CueScreen{-1, 0, 50, 50}, CueScreen{0, -20, 50, 50},
          CueScreen{kRootWidth - 40, 0, 41, 10}, CueScreen{0, kRootHeight - 1, 10, 2},
          CueScreen{0, 0, kRootWidth + 1, kRootHeight}, CueScreen{kRootWidth, 0, 1, 1},
          CueScreen{0, 0, 0, 10}, CueScreen{0, 0, 10, -1}, CueScreen{70000, 0, 10, 10},
          CueScreen{0, 0, 70000, 10}}) {
        EXPECT_EQ(pictures->take(area), nullptr)
            << area.x << "," << area.y << " " << area.width << "x" << area.height;
    }
    // The connection still serves pictures after the refusals.
    EXPECT_NE(pictures->take({kRootWidth - 1, kRootHeight - 1, 1, 1}), nullptr);
}

TEST_F(X11ScreenPictureTest, NoDisplayGivesNoPictures) {
    EXPECT_EQ(X11ScreenPicture::connect(":65000"), nullptr);
    EXPECT_EQ(X11ScreenPicture::connect("no display at all"), nullptr);
    EXPECT_FALSE(x_server_holds_window_pixels(nullptr));
    EXPECT_EQ(make_x11_screen_picture(nullptr), nullptr);
}

// The System V shared memory segments that still exist and that one of `pids` created.
std::vector<int> segments_created_by(const std::set<long>& pids) {
    std::ifstream table{"/proc/sysvipc/shm"};
    std::string line;
    std::getline(table, line);  // the heading
    std::vector<int> segments;
    while (std::getline(table, line)) {
        std::istringstream fields{line};
        std::string key;
        int id = 0;
        std::string permissions;
        std::string size;
        long creator = 0;
        if (fields >> key >> id >> permissions >> size >> creator && pids.contains(creator)) {
            segments.push_back(id);
        }
    }
    return segments;
}

// One way alone, on a connection of its own, as a source of pictures.
class OneWay final : public ScreenPicture {
  public:
    using Take = CueImage (*)(xcb_connection_t*, xcb_window_t, const CueScreen&);

    OneWay(const char* display, Take way)
        : connection_{xcb_connect(display, nullptr)},
          root_{xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root},
          way_{way} {}
    ~OneWay() override { xcb_disconnect(connection_); }
    OneWay(const OneWay&) = delete;
    OneWay& operator=(const OneWay&) = delete;

    CueImage take(const CueScreen& area) override { return way_(connection_, root_, area); }
    xcb_connection_t* connection() const { return connection_; }

  private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
    Take way_;
};

using X11PictureWays = OnAnXServer;

// Each way by itself, so that none hides behind the next one; none leaves a segment behind.
TEST_F(X11PictureWays, EachShowsTheWindowsOnScreen) {
    show(kPatches);
    for (const auto& [name, way] : {std::pair{"memory file", &take_through_memory_file},
                                    std::pair{"shared segment", &take_through_shared_segment},
                                    std::pair{"socket", &take_through_the_socket}}) {
        OneWay pictures{DisplayString(display_), way};
        // A server on this machine, reached through a local socket, offers the best way.
        EXPECT_TRUE(offers_memory_files(pictures.connection()));
        std::string fault;
        EXPECT_TRUE(shows(pictures, {90, 50, 101, 71}, kPatches, fault)) << name << ": " << fault;
        EXPECT_TRUE(shows(pictures, {0, 0, kRootWidth, kRootHeight}, kPatches, fault))
            << name << ": " << fault;
    }
    EXPECT_EQ(segments_created_by({getpid()}), std::vector<int>{});
}

using X11ScreenPictureThreads = OnAnXServer;

TEST_F(X11ScreenPictureThreads, ManyPicturesTakenAtOnceAllShowTheScreen) {
    const std::unique_ptr<ScreenPicture> pictures = make_x11_screen_picture(display_);
    ASSERT_NE(pictures, nullptr);
    show(kPatches);
    std::string fault;
    ASSERT_TRUE(shows(*pictures, {0, 0, 400, 300}, kPatches, fault)) << fault;

    constexpr int kThreads = 8;
    constexpr int kTakes = 12;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kTakes; ++i) {
                // Areas of different sizes and places, each holding part of the patches.
                const CueScreen area{t * 10, i * 5, 160 + t * 40, 100 + i * 20};
                if (check(pictures->take(area), area, kPatches).empty()) {
                    ++good;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(good.load(), kThreads * kTakes);
}

using X11ScreenPictureKilled = OnAnXServer;

// A program killed while it takes a picture (a crash, the OOM killer, the end of a session) must
// leave no memory behind through which another process could read the screen it saw. (A segment,
// the way for a server without memory files, is marked for removal at once, which
// PictureSegment's own test shows; a kill between its creation and the mark, two system calls
// apart, would still leave it, which a loaded machine's scheduler makes a kill here hit at times.)
TEST_F(X11ScreenPictureKilled, LeavesNoSharedMemoryBehind) {
    const std::string width = std::to_string(DisplayWidth(display_, DefaultScreen(display_)));
    const std::string height = std::to_string(DisplayHeight(display_, DefaultScreen(display_)));
    constexpr int kKills = 20;
    std::set<long> killed;
    for (int kill = 0; kill < kKills; ++kill) {
        GSubprocess* taker = test::spawn(g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE),
                                         {MORVI_PICTURE_TAKER, width, height}, "the picture taker");
        killed.insert(std::stol(g_subprocess_get_identifier(taker)));
        // It writes a byte as each take begins: killed during its first, second or third take.
        const gsize takes = 1 + kill % 3;
        char begun[3];
        gsize read = 0;
        g_input_stream_read_all(g_subprocess_get_stdout_pipe(taker), begun, takes, &read, nullptr,
                                nullptr);
        // Moves the kill through the take; nothing waits on it.
        std::this_thread::sleep_for(std::chrono::milliseconds{kill});
        g_subprocess_send_signal(taker, SIGKILL);
        g_subprocess_wait(taker, nullptr, nullptr);
        EXPECT_EQ(read, takes) << "the taker ended before its takes began";
        EXPECT_TRUE(g_subprocess_get_if_signaled(taker) &&
                    g_subprocess_get_term_sig(taker) == SIGKILL)
            << "the taker ended by itself";
        g_object_unref(taker);
    }
    // The server lets go of a killed client's memory once it has seen the client gone.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{30};
    std::vector<int> left = segments_created_by(killed);
    while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds{20});
        left = segments_created_by(killed);
    }
    EXPECT_TRUE(left.empty()) << left.size() << " segments left after " << kKills << " kills";
    for (const int segment : left) {
        shmctl(segment, IPC_RMID, nullptr);
    }
}

using XwaylandServer = OnAnXServer;

TEST_F(XwaylandServer, HoldsNoPixelsOfTheWindowsOnScreen) {
    EXPECT_FALSE(x_server_holds_window_pixels(display_));
    EXPECT_EQ(make_x11_screen_picture(display_), nullptr);
}

}  // namespace
}  // namespace morvi
