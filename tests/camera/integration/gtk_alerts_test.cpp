// The GTK alerts on a virtual display: what the dialogs show and how their answers come back.

#include "camera/gtk_alerts.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

namespace morvi {
namespace {

// Returns the last mapped message dialog among the toplevel windows, or nullptr; requiring it to
// be mapped skips dialogs that exist but are hidden. Only the list GTK hands back is freed, not
// its windows.
GtkWidget* shownMessageDialog() {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* item = windows; item != nullptr; item = item->next) {
        auto* widget = static_cast<GtkWidget*>(item->data);
        if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_mapped(widget))
            found = widget;
    }
    g_list_free(windows);
    return found;
}

// Runs `act` on the dialog once it is on screen.
void whenShown(std::function<void(GtkWidget*)> act) {
    // The callback lives on the heap because the timeout outlives this call; the main loop polls
    // every 10 ms until a dialog appears, then runs act once, frees the callback and removes the
    // source.
    auto* pending = new std::function<void(GtkWidget*)>(std::move(act));
    g_timeout_add(
        10,
        [](gpointer data) -> gboolean {
            GtkWidget* dialog = shownMessageDialog();
            if (dialog == nullptr)
                return G_SOURCE_CONTINUE;
            auto* act = static_cast<std::function<void(GtkWidget*)>*>(data);
            (*act)(dialog);
            delete act;
            return G_SOURCE_REMOVE;
        },
        pending);
}

// Runs the main loop until `done` holds or ten seconds have passed; whether it holds.
bool runUntil(const std::function<bool()>& done) {
    // The deadline uses the monotonic clock, so a change of wall time cannot shorten or stretch
    // the ten seconds.
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < deadline) {
        // A non-blocking iteration returns false when nothing was dispatched, and the 1 ms sleep
        // then keeps the loop from spinning at full speed.
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
    }
    // done is asked once more, so a condition met on the last iteration still counts.
    return done();
}

std::string property(GtkWidget* dialog, const char* name) {
    gchar* value = nullptr;
    // g_object_get hands back a newly allocated copy that must be freed; an unset property gives
    // nullptr, which reads as an empty string.
    g_object_get(dialog, name, &value, nullptr);
    std::string text = value != nullptr ? value : "";
    g_free(value);
    return text;
}

// Finds the combo box the alert places in the dialog's message area; if there are several the last
// one wins, and nullptr means there is none.
GtkComboBox* comboIn(GtkWidget* dialog) {
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    GtkComboBox* combo = nullptr;
    for (GList* item = children; item != nullptr; item = item->next) {
        if (GTK_IS_COMBO_BOX(item->data))
            combo = GTK_COMBO_BOX(item->data);
    }
    g_list_free(children);
    return combo;
}

struct Row {
    std::string title;
    bool enabled;
};

// Reads the combo's model, taking column 0 as the title and column 1 as the enabled flag.
std::vector<Row> rows(GtkComboBox* combo) {
    std::vector<Row> found;
    GtkTreeModel* model = gtk_combo_box_get_model(combo);
    GtkTreeIter row;
    for (gboolean valid = gtk_tree_model_get_iter_first(model, &row); valid;
         valid = gtk_tree_model_iter_next(model, &row)) {
        gchar* title = nullptr;
        gboolean enabled = FALSE;
        gtk_tree_model_get(model, &row, 0, &title, 1, &enabled, -1);
        found.push_back({title, enabled != FALSE});
        g_free(title);
    }
    return found;
}

// An empty label stands for no button with that response; the notice test uses this to show it has
// no cancel button.
std::string buttonLabel(GtkWidget* dialog, gint response) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    return button != nullptr ? gtk_button_get_label(GTK_BUTTON(button)) : "";
}

bool buttonEnabled(GtkWidget* dialog, gint response) {
    return gtk_widget_get_sensitive(
        gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response));
}

// A German alert whose middle item is disabled, so picking index 2 shows the answer keeps list
// positions and does not skip the disabled row.
CameraChoiceAlert twoOfThreeUsable() {
    CameraChoiceAlert alert;
    alert.message = "Welche Kamera möchtest du verwenden?";
    alert.informativeText = "Wähle deine Kamera für Morvi.";
    alert.items = {{"Integrated · intern", true},
                   {"Lid · ruht / nicht verfügbar", false},
                   {"C920 · extern", true}};
    alert.selected = 0;
    alert.firstButton = "Kamera verwenden";
    alert.firstButtonEnabled = true;
    alert.secondButton = "Abbrechen";
    return alert;
}

TEST(GtkAlerts, TheCameraChoiceListsTheCamerasAndReturnsThePickedOne) {
    GtkAlerts alerts;
    whenShown([](GtkWidget* dialog) {
        EXPECT_EQ(property(dialog, "text"), "Welche Kamera möchtest du verwenden?");
        EXPECT_EQ(property(dialog, "secondary-text"), "Wähle deine Kamera für Morvi.");
        GtkComboBox* combo = comboIn(dialog);
        ASSERT_NE(combo, nullptr);
        const auto listed = rows(combo);
        ASSERT_EQ(listed.size(), 3u);
        EXPECT_EQ(listed[1].title, "Lid · ruht / nicht verfügbar");
        EXPECT_FALSE(listed[1].enabled);
        EXPECT_TRUE(listed[2].enabled);
        EXPECT_EQ(gtk_combo_box_get_active(combo), 0);
        gint width = 0;
        gint height = 0;
        gtk_widget_get_size_request(GTK_WIDGET(combo), &width, &height);
        // The combo must carry an explicit size request of 380 by 30.
        EXPECT_EQ(width, 380);
        EXPECT_EQ(height, 30);
        EXPECT_EQ(buttonLabel(dialog, GTK_RESPONSE_ACCEPT), "Kamera verwenden");
        EXPECT_EQ(buttonLabel(dialog, GTK_RESPONSE_CANCEL), "Abbrechen");
        EXPECT_TRUE(buttonEnabled(dialog, GTK_RESPONSE_ACCEPT));
        // The user picks the external camera and confirms.
        gtk_combo_box_set_active(combo, 2);
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    });
    std::optional<CameraChoiceAnswer> answer;
    alerts.chooseCamera(twoOfThreeUsable(), [&](CameraChoiceAnswer given) { answer = given; });
    // chooseCamera must return at once and report later through the callback; an answer here would
    // mean it had blocked in a loop of its own.
    EXPECT_FALSE(answer) << "the choice returns before it is answered";
    ASSERT_TRUE(runUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->firstButton);
    // The answer carries the combo's active row as the selected index.
    EXPECT_EQ(answer->selected, 2u);
    // After answering, no message dialog remains mapped.
    EXPECT_EQ(shownMessageDialog(), nullptr);
}

TEST(GtkAlerts, WithoutAUsableCameraOnlyCancelIsEnabled) {
    CameraChoiceAlert alert = twoOfThreeUsable();
    alert.items = {{"Lid · ruht / nicht verfügbar", false}};
    // No selection and a disabled first button, matching what cameraChoiceAlert builds when
    // nothing is usable; the combo then reports -1 for no active row.
    alert.selected.reset();
    alert.firstButtonEnabled = false;
    GtkAlerts alerts;
    whenShown([](GtkWidget* dialog) {
        EXPECT_FALSE(buttonEnabled(dialog, GTK_RESPONSE_ACCEPT));
        EXPECT_TRUE(buttonEnabled(dialog, GTK_RESPONSE_CANCEL));
        EXPECT_EQ(gtk_combo_box_get_active(comboIn(dialog)), -1);
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    });
    std::optional<CameraChoiceAnswer> answer;
    alerts.chooseCamera(alert, [&](CameraChoiceAnswer given) { answer = given; });
    ASSERT_TRUE(runUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->firstButton);
    EXPECT_FALSE(answer->selected);
}

TEST(GtkAlerts, TheNoticeShowsItsTextsAndOneButton) {
    GtkAlerts alerts;
    bool answered = false;
    whenShown([&](GtkWidget* dialog) {
        EXPECT_EQ(property(dialog, "text"), "Morvi bleibt geöffnet.");
        EXPECT_EQ(property(dialog, "secondary-text"), "Das Fenster wird ausgeblendet.");
        EXPECT_EQ(buttonLabel(dialog, GTK_RESPONSE_OK), "Verstanden");
        // The notice has only an OK response, so asking for a cancel button finds none.
        EXPECT_EQ(buttonLabel(dialog, GTK_RESPONSE_CANCEL), "");
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        answered = true;
    });
    alerts.notice({"Morvi bleibt geöffnet.", "Das Fenster wird ausgeblendet.", "Verstanden"});
    // The loop runs until the callback has answered and the dialog is also gone from the screen.
    ASSERT_TRUE(runUntil([&] { return answered && shownMessageDialog() == nullptr; }));
}

// A quit of the application ends its main loop even while an alert waits for the user: the
// alert has no loop of its own, and it closes as cancelled.
TEST(GtkAlerts, AQuitWhileAnAlertIsOpenEndsTheApplicationAndCancelsTheChoice) {
    GtkAlerts alerts;
    // Passed as user data so that the activate handler, a plain function pointer, can reach the
    // alerts and store the answer.
    struct Run {
        GtkAlerts& alerts;
        std::optional<CameraChoiceAnswer> answer;
    } run{alerts, std::nullopt};
    GtkApplication* application = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
    // The unary plus turns the capture-less lambda into a function pointer that G_CALLBACK can
    // cast.
    g_signal_connect(application, "activate", G_CALLBACK(+[](GApplication* app, gpointer data) {
                         auto* run = static_cast<Run*>(data);
                         // Holding the application keeps it running even though it has no window
                         // of its own; only the quit scheduled 200 ms later ends it.
                         g_application_hold(app);
                         // A notice and a choice are both open when the quit arrives.
                         run->alerts.notice({"Morvi bleibt geöffnet.", "Text", "Verstanden"});
                         run->alerts.chooseCamera(twoOfThreeUsable(),
                                                  [run](CameraChoiceAnswer a) { run->answer = a; });
                         g_timeout_add(
                             200,
                             [](gpointer app) -> gboolean {
                                 g_application_quit(G_APPLICATION(app));
                                 return G_SOURCE_REMOVE;
                             },
                             app);
                     }),
                     &run);
    // With a loop of the alert's own, the run would not come back.
    EXPECT_EQ(g_application_run(G_APPLICATION(application), 0, nullptr), 0);
    g_object_unref(application);

    // The choice still reports an answer, as cancelled, and no message dialog remains after the
    // run.
    ASSERT_TRUE(run.answer);
    EXPECT_FALSE(run.answer->firstButton);
    EXPECT_EQ(shownMessageDialog(), nullptr);
}

}  // namespace
}  // namespace morvi
