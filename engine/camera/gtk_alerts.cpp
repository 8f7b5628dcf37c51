#include "camera/gtk_alerts.h"

#include <utility>

#include <gtk/gtk.h>

#include "files/locale_file.h"

namespace morvi {

namespace {

enum Column { kTitle, kEnabled };

GtkWidget* messageDialog(GtkMessageType type, const std::string& message,
                         const std::string& informativeText) {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE,
                                               "%s", message.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                             informativeText.c_str());
    return dialog;
}

GtkWidget* cameraList(const CameraChoiceAlert& alert) {
    GtkListStore* store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_BOOLEAN);
    for (const CameraChoiceItem& item : alert.items) {
        GtkTreeIter row;
        gtk_list_store_append(store, &row);
        gtk_list_store_set(store, &row, kTitle, item.title.c_str(), kEnabled, item.enabled, -1);
    }
    GtkWidget* combo = gtk_combo_box_new_with_model(GTK_TREE_MODEL(store));
    g_object_unref(store);
    GtkCellRenderer* text = gtk_cell_renderer_text_new();
    gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(combo), text, TRUE);
    gtk_cell_layout_set_attributes(GTK_CELL_LAYOUT(combo), text, "text", kTitle, "sensitive",
                                   kEnabled, nullptr);
    gtk_widget_set_size_request(combo, 380, 30);
    if (alert.selected && *alert.selected < alert.items.size())
        gtk_combo_box_set_active(GTK_COMBO_BOX(combo), static_cast<gint>(*alert.selected));
    return combo;
}

// A dialog on screen until its response. It never runs a loop of its own (a nested loop would
// outlive a quit of the application): the answer arrives through the "response" signal, and when
// the application shuts down first, the dialog is answered as cancelled.
struct OpenDialog {
    GtkWidget* dialog = nullptr;
    GtkWidget* cameras = nullptr;                      // the camera choice's list
    std::function<void(CameraChoiceAnswer)> answered;  // empty for a notice
    GApplication* application = nullptr;
    gulong shutdownHandler = 0;
    bool shuttingDown = false;  // answered because the application ends
};

// The application's window most recently in use that is still shown and takes the keyboard
// (GTK lists them in that order); none when every window is hidden.
GtkWindow* windowInUse() {
    GApplication* application = g_application_get_default();
    if (application == nullptr || !GTK_IS_APPLICATION(application))
        return nullptr;
    for (GList* item = gtk_application_get_windows(GTK_APPLICATION(application)); item != nullptr;
         item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        if (gtk_widget_get_visible(GTK_WIDGET(window)) && gtk_window_get_accept_focus(window))
            return window;
    }
    return nullptr;
}

void onResponse(GtkDialog*, gint response, gpointer data) {
    auto* open = static_cast<OpenDialog*>(data);
    CameraChoiceAnswer answer;
    answer.firstButton = response == GTK_RESPONSE_ACCEPT;
    if (open->cameras != nullptr) {
        const gint active = gtk_combo_box_get_active(GTK_COMBO_BOX(open->cameras));
        if (active >= 0)
            answer.selected = static_cast<std::size_t>(active);
    }
    if (open->application != nullptr) {
        g_signal_handler_disconnect(open->application, open->shutdownHandler);
        g_object_unref(open->application);
    }
    const auto answered = std::move(open->answered);
    GtkWidget* dialog = open->dialog;
    const bool shuttingDown = open->shuttingDown;
    delete open;
    gtk_widget_destroy(dialog);
    // The keyboard goes back to the window the user came from, not to wherever the desktop puts
    // it (without a window manager: nowhere).
    GtkWindow* window = shuttingDown ? nullptr : windowInUse();
    if (window != nullptr)
        gtk_window_present_with_time(window, gtk_get_current_event_time());
    if (answered)
        answered(answer);
}

void onShutdown(GApplication*, gpointer data) {
    auto* open = static_cast<OpenDialog*>(data);
    open->shuttingDown = true;
    gtk_dialog_response(GTK_DIALOG(open->dialog), GTK_RESPONSE_CANCEL);
}

// Brings the dialog to the front and returns at once; `answered` follows its response.
void show(GtkWidget* dialog, GtkWidget* cameras, std::function<void(CameraChoiceAnswer)> answered) {
    auto* open = new OpenDialog{dialog, cameras, std::move(answered), nullptr, 0};
    if (GApplication* application = g_application_get_default()) {
        open->application = G_APPLICATION(g_object_ref(application));
        open->shutdownHandler =
            g_signal_connect(application, "shutdown", G_CALLBACK(onShutdown), open);
    }
    g_signal_connect(dialog, "response", G_CALLBACK(onResponse), open);
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

std::string GtkAlerts::language() {
    return current_interface_language();
}

void GtkAlerts::chooseCamera(const CameraChoiceAlert& alert,
                             std::function<void(CameraChoiceAnswer)> answered) {
    if (gdk_display_get_default() == nullptr) {
        answered({});
        return;
    }
    GtkWidget* dialog = messageDialog(GTK_MESSAGE_QUESTION, alert.message, alert.informativeText);
    GtkWidget* combo = cameraList(alert);
    gtk_box_pack_start(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))),
                       combo, FALSE, FALSE, 0);
    gtk_widget_show(combo);
    gtk_dialog_add_button(GTK_DIALOG(dialog), alert.secondButton.c_str(), GTK_RESPONSE_CANCEL);
    GtkWidget* use =
        gtk_dialog_add_button(GTK_DIALOG(dialog), alert.firstButton.c_str(), GTK_RESPONSE_ACCEPT);
    gtk_widget_set_sensitive(use, alert.firstButtonEnabled);
    gtk_dialog_set_default_response(
        GTK_DIALOG(dialog), alert.firstButtonEnabled ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
    show(dialog, combo, std::move(answered));
}

void GtkAlerts::notice(const NoticeAlert& alert) {
    if (gdk_display_get_default() == nullptr)
        return;
    GtkWidget* dialog = messageDialog(GTK_MESSAGE_INFO, alert.message, alert.informativeText);
    gtk_dialog_add_button(GTK_DIALOG(dialog), alert.button.c_str(), GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    show(dialog, nullptr, {});
}

}  // namespace morvi
