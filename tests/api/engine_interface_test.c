/* The engine library as a C program sees it: only the public header and the shared library.
 * Each run works in a fresh temporary HOME, and runs itself a second time on that HOME to see
 * what a restart keeps. */

#define _XOPEN_SOURCE 700

#include <ftw.h>
#include <math.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "morvi_native.h"

static int failures = 0;

#define CHECK(condition, ...)                                       \
    do {                                                            \
        if (!(condition)) {                                         \
            ++failures;                                             \
            fprintf(stderr, "%s:%d: failed: ", __FILE__, __LINE__); \
            fprintf(stderr, __VA_ARGS__);                           \
            fputc('\n', stderr);                                    \
        }                                                           \
    } while (0)

/* ---- what the engine callback saw; it runs on the engine queue ---- */

typedef struct {
    int32_t code;
    double a;
    double b;
} Event;

enum { kCapacity = 256 };
static pthread_mutex_t events_lock = PTHREAD_MUTEX_INITIALIZER;
static Event events[kCapacity];
static int event_count = 0;

/* Set to make the callback call a waiting function once, which the engine runs inline. */
static atomic_int call_from_callback = 0;
static char* settings_seen_inside = NULL; /* written by the callback, read after a barrier */

static void on_engine_event(int32_t code, double a, double b) {
    /* The watchdog ticks every second, whenever the test happens to be. */
    if (code == MORVI_EVENT_QUEUE_TICK)
        return;
    pthread_mutex_lock(&events_lock);
    if (event_count < kCapacity)
        events[event_count++] = (Event){code, a, b};
    pthread_mutex_unlock(&events_lock);
    if (code == MORVI_EVENT_DETECTION_CONFIG && atomic_exchange(&call_from_callback, 0)) {
        settings_seen_inside = morvi_native_detection_settings();
    }
}

static void on_cue_event(int32_t code, double a, double b) {
    (void)code;
    (void)a;
    (void)b;
}

/* Moves the recorded events into `out` and returns how many there were. */
static int take_events(Event* out) {
    pthread_mutex_lock(&events_lock);
    const int count = event_count;
    memcpy(out, events, sizeof(Event) * (size_t)count);
    event_count = 0;
    pthread_mutex_unlock(&events_lock);
    return count;
}

/* Everything posted before it has run once this returns. */
static void barrier(void) {
    morvi_native_logging(0);
}

static int same_event(Event event, int32_t code, double a, double b) {
    return event.code == code && event.a == a && event.b == b;
}

/* Cue condition off and tracking fine, then one more event, which is returned in `last`;
 * false when the events were not these three. */
static int expect_cue_off_then(const char* what, Event* last) {
    Event seen[kCapacity];
    const int count = take_events(seen);
    CHECK(count == 3, "%s: %d events instead of 3", what, count);
    if (count != 3)
        return 0;
    CHECK(same_event(seen[0], MORVI_EVENT_HINT_ACTIVE, 0, 0), "%s: first event", what);
    CHECK(same_event(seen[1], MORVI_EVENT_TRACKING, 0, 0), "%s: second event", what);
    *last = seen[2];
    return 1;
}

/* A detection reset: cue condition off, tracking fine, then mode and gate radius. */
static void expect_reset(const char* what, int mode, double radius) {
    Event last;
    if (!expect_cue_off_then(what, &last))
        return;
    CHECK(same_event(last, MORVI_EVENT_DETECTION_CONFIG, mode, radius),
          "%s: detection config (%g, %g) instead of (%d, %g)", what, last.a, last.b, mode, radius);
}

static void expect_no_events(const char* what) {
    Event seen[kCapacity];
    const int count = take_events(seen);
    CHECK(count == 0, "%s: %d unexpected events, the first with code %d", what, count,
          count > 0 ? seen[0].code : 0);
}

/* The closing events of a stop or pause with no capture session. */
static void expect_closing(const char* what, int state) {
    Event last;
    if (!expect_cue_off_then(what, &last))
        return;
    CHECK(same_event(last, MORVI_EVENT_STATE, state, 0), "%s: state %g instead of %d", what, last.a,
          state);
}

/* Compares a returned string with the expected text, then releases it. */
static void expect_text(const char* what, char* text, const char* expected) {
    CHECK(text != NULL && strcmp(text, expected) == 0, "%s: \"%s\" instead of \"%s\"", what,
          text ? text : "(null)", expected);
    morvi_native_free_string(text);
}

static void expect_settings(const char* what, const char* expected) {
    expect_text(what, morvi_native_detection_settings(), expected);
}

/* ---- the checks ---- */

static void check_events_before_registration_are_dropped(void) {
    /* The very first call builds the engine; its events have nobody to go to. */
    morvi_native_sensitivity(0.2);
    morvi_native_register(on_engine_event);
    morvi_native_cue_register(on_cue_event);
    barrier();
    expect_no_events("before registration");
}

static void check_defaults(void) {
    expect_settings("default settings", "{\"mode\":\"mouth\",\"speed\":1}");
    expect_text("default sound", morvi_native_sound_settings(),
                "{\"enabled\":false,\"preset\":1,\"volume\":0.35}");
    expect_text("camera name", morvi_native_camera_name(), "Noch keine Kamera gew\xC3\xA4hlt");
    expect_text("preview", morvi_native_preview(1), "{}");
    char* review = morvi_native_review();
    CHECK(review != NULL && strstr(review, "\"today\":\"") && strstr(review, "\"days\":{}"),
          "review: \"%s\"", review ? review : "(null)");
    morvi_native_free_string(review);
    morvi_native_free_string(NULL);
}

static void check_sensitivity(void) {
    static const struct {
        double radius;
        double stored;
    } cases[] = {{0.05, 0.15}, {0.9, 0.5}, {0.25, 0.25}, {0.25, 0.25}, {0.3, 0.3}};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        char what[64];
        snprintf(what, sizeof what, "sensitivity %g", cases[i].radius);
        morvi_native_sensitivity(cases[i].radius);
        barrier();
        expect_reset(what, 0, cases[i].stored);
    }
    const double unusable[] = {NAN, INFINITY, -INFINITY};
    for (size_t i = 0; i < sizeof unusable / sizeof unusable[0]; ++i) {
        morvi_native_sensitivity(unusable[i]);
        barrier();
        expect_no_events("non-finite sensitivity");
    }
}

static void check_invalid_settings_change_nothing(void) {
    const int32_t modes[] = {2, -1, 0 /* the current one */};
    for (size_t i = 0; i < sizeof modes / sizeof modes[0]; ++i) {
        morvi_native_detection_mode(modes[i]);
        expect_no_events("ignored detection mode");
    }
    static const struct {
        int32_t speed;
        double delay;
    } timings[] = {{3, 0},   {-1, 0},  {1, 0.3},      {1, 5.01},     {1, -1},
                   {1, NAN}, {2, NAN}, {1, INFINITY}, {1, 0.499999}, {1, 0} /* current */};
    for (size_t i = 0; i < sizeof timings / sizeof timings[0]; ++i) {
        morvi_native_reaction_speed(timings[i].speed, timings[i].delay);
        expect_no_events("ignored reaction timing");
    }
    expect_settings("after ignored settings", "{\"mode\":\"mouth\",\"speed\":1}");
}

static void check_reaction_speed(void) {
    morvi_native_reaction_speed(2, 0);
    expect_reset("patient", 0, 0.3);
    expect_settings("patient", "{\"mode\":\"mouth\",\"speed\":2}");
    morvi_native_reaction_speed(2, 5);
    expect_reset("patient with a custom delay", 0, 0.3);
    morvi_native_reaction_speed(1, 0.5);
    expect_reset("balanced with the shortest delay", 0, 0.3);
    morvi_native_reaction_speed(1, 0);
    expect_reset("balanced", 0, 0.3);
    expect_settings("balanced", "{\"mode\":\"mouth\",\"speed\":1}");
}

static void check_face_mode(void) {
    morvi_native_detection_mode(1);
    /* Face distances are measured to the face outline, so the radius shrinks. */
    expect_reset("face mode", 1, 0.3 / 7.5);
    expect_settings("face mode", "{\"mode\":\"face\",\"speed\":1}");
}

static void check_waiting_call_from_the_callback_runs_inline(void) {
    atomic_store(&call_from_callback, 1);
    morvi_native_sensitivity(0.3);
    barrier();
    expect_reset("sensitivity with a read inside the callback", 1, 0.3 / 7.5);
    expect_text("settings read inside the callback", settings_seen_inside,
                "{\"mode\":\"face\",\"speed\":1}");
    settings_seen_inside = NULL;
}

static void check_stop_and_pause(void) {
    morvi_native_stop();
    /* No barrier: the stop itself waits until its events were delivered. */
    expect_closing("stop", MORVI_STATE_STOPPED);
    morvi_native_pause();
    barrier();
    expect_closing("pause", MORVI_STATE_PAUSED);
}

/* Runs this program again on the same HOME; it reports through its exit status. */
static void check_restart_keeps_the_mode(const char* self) {
    fflush(NULL);
    const pid_t child = fork();
    if (child == 0) {
        execl(self, self, "--after-restart", (char*)NULL);
        _exit(127);
    }
    int status = 0;
    CHECK(child > 0 && waitpid(child, &status, 0) == child, "second process did not run");
    CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0, "second process failed (status %d)",
          status);
}

static int after_restart(void) {
    morvi_native_register(on_engine_event);
    expect_settings("after a restart", "{\"mode\":\"face\",\"speed\":1}");
    return failures == 0 ? 0 : 1;
}

static int remove_entry(const char* path, const struct stat* info, int type, struct FTW* ftw) {
    (void)info;
    (void)type;
    (void)ftw;
    return remove(path);
}

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "--after-restart") == 0)
        return after_restart();

    const char* tmp = getenv("TMPDIR");
    char home[4096];
    snprintf(home, sizeof home, "%s/morvi-c-api-XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (!mkdtemp(home)) {
        perror("mkdtemp");
        return 2;
    }
    setenv("HOME", home, 1);

    check_events_before_registration_are_dropped();
    check_defaults();
    check_sensitivity();
    check_invalid_settings_change_nothing();
    check_reaction_speed();
    check_face_mode();
    check_waiting_call_from_the_callback_runs_inline();
    check_stop_and_pause();
    check_restart_keeps_the_mode(argv[0]);

    nftw(home, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    if (failures == 0)
        puts("engine interface: all checks passed");
    return failures == 0 ? 0 : 1;
}
