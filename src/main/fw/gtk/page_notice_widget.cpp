/*
 * Builds the notice shown in a window's place: a vertical box with 12 px between rows and a 32 px
 * border, centred both ways. It holds the title, in bold at 1.3 times the normal size, above the
 * text.
 */
#include "fw/gtk/page_notice_widget.h"

namespace morvi::fw {
namespace {

// The cap of 48 characters limits the label's natural width, so long text breaks into centred
// lines instead of widening the window.
GtkWidget* wrapped_label(const std::string& text) {
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 48);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    return label;
}

}  // namespace

GtkWidget* page_notice_widget(const PageNotice& notice) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(box), 32);
    gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(box, GTK_ALIGN_CENTER);

    GtkWidget* title = wrapped_label(notice.title);
    PangoAttrList* emphasis = pango_attr_list_new();
    pango_attr_list_insert(emphasis, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    pango_attr_list_insert(emphasis, pango_attr_scale_new(1.3));
    // The label takes its own reference to the attribute list, so the local reference is dropped
    // right after.
    gtk_label_set_attributes(GTK_LABEL(title), emphasis);
    pango_attr_list_unref(emphasis);

    gtk_box_pack_start(GTK_BOX(box), title, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), wrapped_label(notice.text), FALSE, FALSE, 0);
    // Shows the box and both labels, so the caller only has to add it to a container.
    gtk_widget_show_all(box);
    return box;
}

}  // namespace morvi::fw
