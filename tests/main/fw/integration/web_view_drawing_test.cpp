// How the web views draw on the test's X server, whose GL (Mesa's llvmpipe) draws in software:
// the display says so, and a web view made for it draws an opaque page without compositing, while
// a transparent page, and any page where a GPU draws, keep WebKit's compositing.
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

TEST(WebViewDrawing, OpaquePagesAreCompositedOnlyWhereTheGlIsAGpus) {
    const struct {
        bool software_gl;
        bool transparent;
        WebKitHardwareAccelerationPolicy policy;
    } cases[] = {
        {true, false, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER},
        {true, true, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS},
        {false, false, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS},
        {false, true, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS},
    };
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    for (const auto& c : cases) {
        WindowOptions options;
        options.transparent = c.transparent;
        WebKitWebView* view =
            create_web_view(context, options, false, false, "secret", c.software_gl);
        g_object_ref_sink(view);
        EXPECT_EQ(
            webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(view)),
            c.policy)
            << "software GL: " << c.software_gl << ", transparent: " << c.transparent;
        g_object_unref(view);
    }
    g_object_unref(context);
}

}  // namespace
}  // namespace morvi::fw
