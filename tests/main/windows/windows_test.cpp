/*
 * Tests the overlay and main window setup against a fake host, by checking window options,
 * placement, focus, close and page-loss behaviour afterwards. The Windows fixture builds a
 * FakeHost from the test configuration, optionally with its windows cleared. start() installs a
 * setup callback and then starts the host. The callback places the main window on a monitor,
 * builds the overlay (stopping on its failure), and then sets up the main window with a shared
 * focus flag, a page notice and a close counter.
 */
#include <atomic>
#include <optional>

#include <gtest/gtest.h>

#include "fw/fake/fake_host.h"
#include "main/support/configured_host.h"
#include "windows/hint_overlay.h"
#include "windows/main_window.h"

namespace morvi {
namespace {

// The default monitor for the main window: the overlay is expected to take its place at 1920,0 and
// its size of 2560 by 1440.
constexpr fw::Rect kRightMonitor{1920, 0, 2560, 1440};

fw::HostConfig configured(bool with_main) {
    fw::HostConfig config = test::configured_host();
    // With the configured windows cleared there is no main window, so start() skips the placement
    // and show_main_window has nothing to show.
    if (!with_main) {
        config.windows.clear();
    }
    return config;
}

// The application's setup steps for its windows: the overlay first, then the main window.
struct Windows : ::testing::Test {
    explicit Windows(bool with_main = true) : host(configured(with_main)) {}

    void start(std::optional<fw::Rect> main_monitor = kRightMonitor) {
        // Runs at host.start(), and the main window is placed before the overlay is built, so the
        // overlay can fit itself to that monitor.
        host.set_setup([this, main_monitor] {
            if (host.has_window(kMainWindow)) {
                host.place_on_monitor(kMainWindow, main_monitor);
            }
            // A failed overlay build is returned from setup before the main window is touched; the
            // test below shows that this stops the loop and finish gives 1.
            if (const fw::Status built = build_hint_overlay(host); !built.ok()) {
                return built;
            }
            // has_focus follows only the main window's focus, the lambda's texts are what the
            // page-loss test expects, and the last lambda counts each close notice.
            setup_main_window(
                host, has_focus,
                [] {
                    return fw::PageNotice{"Seite weg", "Neu starten"};
                },
                [this] { ++notices; });
            return fw::Status::success();
        });
        host.start();
    }

    // The pointer is dereferenced as is: call these only where the window is known to exist.
    const fw::FakeHost::Window& main() { return *host.window(kMainWindow); }
    const fw::FakeHost::Window& overlay() { return *host.window(kHintOverlay); }

    fw::FakeHost host;
    std::atomic<bool> has_focus{true};
    int notices = 0;
};

struct WithoutMainWindow : Windows {
    WithoutMainWindow() : Windows(false) {}
};

TEST_F(Windows, TheOverlayIsBuiltHiddenUnfocusableAndClickThrough) {
    start();
    const fw::WindowOptions& options = overlay().options;
    EXPECT_EQ(options.page, "hint-overlay.html");
    EXPECT_EQ(options.title, "Morvi Hinweis");
    EXPECT_TRUE(options.transparent);
    EXPECT_FALSE(options.decorations);
    EXPECT_TRUE(options.always_on_top);
    EXPECT_FALSE(options.resizable);
    EXPECT_FALSE(options.focusable);
    EXPECT_FALSE(options.background_throttling);
    EXPECT_FALSE(overlay().visible);
    EXPECT_FALSE(overlay().focused);
    EXPECT_TRUE(overlay().ignores_cursor);
    EXPECT_EQ(host.capture_excluded(kHintOverlay), true);
    EXPECT_FALSE(host.focus_window(kHintOverlay).ok());
}

TEST_F(Windows, TheOverlayCoversTheMainWindowsMonitor) {
    start();
    ASSERT_TRUE(overlay().position.has_value());
    EXPECT_EQ(overlay().position->x, 1920);
    EXPECT_EQ(overlay().position->y, 0);
    EXPECT_EQ(overlay().size.width, 2560);
    EXPECT_EQ(overlay().size.height, 1440);

    // A smaller monitor and a refit move the overlay to 0,0 at 1280 by 800.
    host.place_on_monitor(kMainWindow, fw::Rect{0, 0, 1280, 800});
    fit_hint_overlay_to_main(host);
    EXPECT_EQ(overlay().position->x, 0);
    EXPECT_EQ(overlay().size.width, 1280);
    EXPECT_EQ(overlay().size.height, 800);

    // With no monitor, the refit leaves the last size (1280) in place.
    host.place_on_monitor(kMainWindow, std::nullopt);
    fit_hint_overlay_to_main(host);
    EXPECT_EQ(overlay().size.width, 1280);
}

TEST_F(WithoutMainWindow, TheOverlayKeepsItsDefaultPlaceAndTheMainStepIsSkipped) {
    start();
    ASSERT_NE(host.window(kHintOverlay), nullptr);
    EXPECT_FALSE(overlay().position.has_value());
    // Without a main window, the overlay keeps WindowOptions' default inner size.
    EXPECT_EQ(overlay().size.width, fw::WindowOptions{}.inner_size.width);
    show_main_window(host);
    EXPECT_EQ(host.window(kMainWindow), nullptr);
}

TEST_F(Windows, AnOverlayThatCannotBeBuiltStopsTheStart) {
    host.set_setup([this] {
        // The overlay window is created first, so build_hint_overlay meets one already there and
        // returns a failure.
        EXPECT_TRUE(host.create_window(hint_overlay_options()).ok());
        return build_hint_overlay(host);
    });
    host.start();
    EXPECT_TRUE(host.loop_stopped());
    EXPECT_EQ(host.finish(), 1);
}

TEST_F(Windows, TheMainWindowStartsFocusedAndKeptOutOfCaptures) {
    start();
    EXPECT_TRUE(main().visible);
    EXPECT_TRUE(main().focused);
    EXPECT_EQ(host.capture_excluded(kMainWindow), true);
}

TEST_F(Windows, ClosingTheMainWindowHidesItAndTheApplicationRuns) {
    start();
    // false means the close is refused: the window is hidden and kept, and the notice callback
    // runs.
    EXPECT_FALSE(host.request_close(kMainWindow));
    ASSERT_NE(host.window(kMainWindow), nullptr);
    EXPECT_FALSE(main().visible);
    EXPECT_FALSE(host.loop_stopped());
    EXPECT_EQ(notices, 1);

    // The notice itself decides whether it was shown before; it is asked on every close.
    EXPECT_FALSE(host.request_close(kMainWindow));
    EXPECT_EQ(notices, 2);
}

TEST_F(Windows, FocusChangesOfTheMainWindowAreStored) {
    start();
    host.change_focus(kMainWindow, false);
    EXPECT_FALSE(has_focus.load());
    host.change_focus(kMainWindow, true);
    EXPECT_TRUE(has_focus.load());
    // A focus change of the overlay leaves has_focus as it was.
    host.change_focus(kHintOverlay, false);
    EXPECT_TRUE(has_focus.load());
}

TEST_F(Windows, AMainPageThatKeepsLosingItsProcessGivesWayToTheNotice) {
    start();
    // Three crashes in a row are enough for the page notice to replace the page.
    for (int loss = 0; loss < 3; ++loss) {
        host.lose_page_process(kMainWindow, fw::PageLoss::crashed);
    }
    ASSERT_TRUE(main().page_notice.has_value());
    EXPECT_EQ(main().page_notice->title, "Seite weg");
    EXPECT_EQ(main().page_notice->text, "Neu starten");
}

TEST_F(Windows, ShowingTheMainWindowBringsItBackFromHiddenAndMinimised) {
    start();
    // Hidden by the close and then minimised, so show_main_window has to undo both and give focus.
    host.request_close(kMainWindow);
    host.minimize(kMainWindow);
    show_main_window(host);
    EXPECT_TRUE(main().visible);
    EXPECT_FALSE(main().minimized);
    EXPECT_TRUE(main().focused);
}

}  // namespace
}  // namespace morvi
