/*
 * Reads GTK's dark-theme preference and theme name, and leaves the verdict to theme_is_dark.
 */
#include "app/gtk_theme.h"

#include <string>

#include <gtk/gtk.h>

#include "menus/tray_icon.h"

namespace morvi {

bool gtk_theme_is_dark() {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) {
        return false;
    }
    gboolean prefers_dark = FALSE;
    gchar* theme_name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefers_dark, "gtk-theme-name",
                 &theme_name, nullptr);
    // A missing theme name becomes an empty string. g_free accepts null, so the free is
    // unconditional.
    const std::string name = theme_name == nullptr ? "" : theme_name;
    g_free(theme_name);
    return theme_is_dark(prefers_dark != FALSE, name);
}

}  // namespace morvi
