// A white window that tells of every click on it: "click" on standard output for each button
// pressed on it; it ends when its standard input closes. GDK_BACKEND chooses whether it is a native
// Wayland window or an X11 one (through Xwayland).

#include <gtk/gtk.h>

#include <cstdio>

namespace {

gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    return FALSE;
}

gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer) {
    if (event->type == GDK_BUTTON_PRESS) {
        std::puts("click");
        std::fflush(stdout);
    }
    return TRUE;
}

gboolean on_input_closed(GIOChannel*, GIOCondition, gpointer) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "click target");
    gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
    gtk_widget_set_app_paintable(window, TRUE);
    gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(window, "draw", G_CALLBACK(on_draw), nullptr);
    g_signal_connect(window, "button-press-event", G_CALLBACK(on_press), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_input_closed,
                   nullptr);
    gtk_widget_show(window);
    gtk_main();
    g_io_channel_unref(input);
    return 0;
}
