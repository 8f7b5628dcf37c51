#pragma once

#include <gtk/gtk.h>

#include "fw/events.h"

namespace morvi::fw {

// The notice's title and text, centred, wrapped to the window's width: what a window shows in
// place of a page it cannot show. Shown; a floating reference, like any new widget.
GtkWidget* page_notice_widget(const PageNotice& notice);

}  // namespace morvi::fw
