#include "camera/gtk_alerts.h"

#include <gtk/gtk.h>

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

// Brings the dialog to the front and runs it modally; its response.
gint run(GtkWidget* dialog) {
    gtk_window_present(GTK_WINDOW(dialog));
    return gtk_dialog_run(GTK_DIALOG(dialog));
}

}  // namespace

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

    const gint response = run(dialog);
    const gint active = gtk_combo_box_get_active(GTK_COMBO_BOX(combo));
    gtk_widget_destroy(dialog);

    CameraChoiceAnswer answer;
    answer.firstButton = response == GTK_RESPONSE_ACCEPT;
    if (active >= 0)
        answer.selected = static_cast<std::size_t>(active);
    answered(answer);
}

void GtkAlerts::notice(const NoticeAlert& alert) {
    if (gdk_display_get_default() == nullptr)
        return;
    GtkWidget* dialog = messageDialog(GTK_MESSAGE_INFO, alert.message, alert.informativeText);
    gtk_dialog_add_button(GTK_DIALOG(dialog), alert.button.c_str(), GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    run(dialog);
    gtk_widget_destroy(dialog);
}

}  // namespace morvi
