// How the web views draw on the test's X server, whose GL (Mesa's llvmpipe) draws in software:
// the display says so, and a web view made for it draws its pages without compositing, while one
// made where a GPU draws keeps WebKit's compositing.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include "fw/gtk/gl_rendering.h"
#include "fw/gtk/gtk_web_view.h"

namespace morvi::fw {
namespace {

TEST(WebViewDrawing, TheTestServersGlDrawsInSoftware) {
    EXPECT_TRUE(gl_draws_in_software(gdk_display_get_default()));
    EXPECT_FALSE(gl_draws_in_software(nullptr));
}

TEST(WebViewDrawing, PagesAreCompositedOnlyWhereTheGlIsAGpus) {
    const struct {
        bool software_gl;
        WebKitHardwareAccelerationPolicy policy;
    } cases[] = {
        {true, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER},
        {false, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS},
    };
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    for (const auto& c : cases) {
        WebKitWebView* view =
            create_web_view(context, WindowOptions{}, false, false, "secret", c.software_gl);
        g_object_ref_sink(view);
        EXPECT_EQ(
            webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(view)),
            c.policy)
            << "software GL: " << c.software_gl;
        g_object_unref(view);
    }
    g_object_unref(context);
}

}  // namespace
}  // namespace morvi::fw
