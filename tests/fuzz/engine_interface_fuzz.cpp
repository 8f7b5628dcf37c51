// Random calls with random arguments into the shipped engine library, through its C header only,
// on a machine without a camera and without a display. Each round runs in a child process with a
// fresh HOME holding a random preferences file, so every round starts the engine anew.
//
// Reproducible: round r of seed s always makes the same calls. A short run is the default;
//   morvi_engine_fuzz --rounds 200 --calls 5000 --seed 7
// (or MORVI_FUZZ_ROUNDS, MORVI_FUZZ_CALLS, MORVI_FUZZ_SEED) runs longer. A failing round names
// its seed.

#include <ftw.h>
#include <glob.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "fuzz_values.h"
#include "morvi_native.h"

namespace {

using morvi::fuzz::FuzzValues;

std::atomic<int> gNonFinite{0};

void recordEvent(std::int32_t code, double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b)) {
        std::fprintf(stderr, "event %d carries a value that is not finite: %g, %g\n", code, a, b);
        ++gNonFinite;
    }
}

int gFailures = 0;

void fail(const std::string& what) {
    std::fprintf(stderr, "failed: %s\n", what.c_str());
    ++gFailures;
}

// Every string the engine returns is a JSON object, and always released.
void expectJsonObject(const char* function, char* text) {
    if (text == nullptr) {
        fail(std::string(function) + " returned null");
        return;
    }
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        fail(std::string(function) + " returned " + text);
    morvi_native_free_string(text);
}

void expectUtf8(const char* function, char* text) {
    if (text == nullptr || !g_utf8_validate(text, -1, nullptr))
        fail(std::string(function) + " returned no UTF-8 text");
    morvi_native_free_string(text);
}

void pumpUiThread() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

bool machineHasCameras() {
    glob_t found{};
    const bool any = glob("/dev/video*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    return any;
}

// One random call. Starting detection is left out where a real camera could answer, and opening
// the camera settings always (it starts a program).
void randomCall(FuzzValues& random, bool mayStart) {
    switch (random.between(0, 26)) {
        case 0:
            morvi_native_register(random.chance(0.8) ? recordEvent : nullptr);
            break;
        case 1:
            morvi_native_cue_register(random.chance(0.8) ? recordEvent : nullptr);
            break;
        case 2:
            if (mayStart)
                morvi_native_start();
            break;
        case 3:
            if (mayStart)
                morvi_native_choose_camera();
            break;
        case 4:
            morvi_native_quality(random.integer(), random.integer());
            break;
        case 5:
            expectUtf8("morvi_native_camera_name", morvi_native_camera_name());
            break;
        case 6:
            morvi_native_free_string(nullptr);
            break;
        case 7:
            morvi_native_pause();
            break;
        case 8:
            morvi_native_stop();
            break;
        case 9:
            morvi_native_snooze(random.real());
            break;
        case 10:
            morvi_native_sensitivity(random.real());
            break;
        case 11:
            expectJsonObject("morvi_native_review", morvi_native_review());
            break;
        case 12:
            expectJsonObject("morvi_native_sound_settings", morvi_native_sound_settings());
            break;
        case 13:
            morvi_native_sound(random.integer(), random.integer(), random.real(),
                               random.chance(0.2) ? 1 : 0);
            break;
        case 14:
            morvi_native_flush();
            break;
        case 15:
            expectJsonObject("morvi_native_preview", morvi_native_preview(random.integer()));
            break;
        case 16:
            expectJsonObject("morvi_native_detection_settings", morvi_native_detection_settings());
            break;
        case 17:
            morvi_native_detection_mode(random.integer());
            break;
        case 18:
            morvi_native_reaction_speed(random.integer(), random.real());
            break;
        case 19:
            morvi_native_logging(random.integer());
            break;
        case 20:
        case 21:
            morvi_native_cue_show(random.integer(), random.integer(), random.real(), random.real(),
                                  random.real(), random.real(), random.real());
            break;
        case 22:
            morvi_native_cue_cancel();
            break;
        case 23:
            (void)morvi_native_cue_available();
            break;
        case 24:
            (void)morvi_capture_allowed();
            morvi_capture_set_allowed(random.integer());
            break;
        case 25:
            (void)morvi_camera_authorization();
            (void)morvi_camera_present();
            break;
        default:
            morvi_background_notice();
            break;
    }
}

// The child's whole life: a fresh HOME, a random store, random calls, then checks.
int runRound(std::uint64_t seed, long calls, bool mayStart) {
    FuzzValues random{seed};
    const char* tmp = std::getenv("TMPDIR");
    std::string home =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/morvi-fuzz-XXXXXX";
    if (mkdtemp(home.data()) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    const std::filesystem::path folder = std::filesystem::path(home) / ".local/share/morvi";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "preferences.json", std::ios::binary) << random.preferencesFile();

    // This thread is the UI thread: it owns GLib's default main context.
    g_main_context_acquire(nullptr);
    for (long n = 0; n < calls; ++n) {
        randomCall(random, mayStart);
        if (random.chance(0.3))
            pumpUiThread();
    }
    morvi_native_flush();
    morvi_native_stop();
    pumpUiThread();

    // What the engine left behind is a store it can read again.
    std::ifstream in(folder / "preferences.json", std::ios::binary);
    if (in) {
        const std::string stored{std::istreambuf_iterator<char>(in), {}};
        const auto parsed = nlohmann::json::parse(stored, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object())
            fail("the preferences file is no JSON object after the run");
    }
    if (gNonFinite > 0)
        fail(std::to_string(gNonFinite.load()) + " events with values that are not finite");
    std::filesystem::remove_all(home);
    return gFailures == 0 ? 0 : 1;
}

long setting(int argc, char** argv, const char* option, const char* variable, long fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0)
            return std::strtol(argv[i + 1], nullptr, 10);
    }
    if (const char* value = std::getenv(variable))
        return std::strtol(value, nullptr, 10);
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    const long rounds = setting(argc, argv, "--rounds", "MORVI_FUZZ_ROUNDS", 3);
    const long calls = setting(argc, argv, "--calls", "MORVI_FUZZ_CALLS", 400);
    const long seed = setting(argc, argv, "--seed", "MORVI_FUZZ_SEED", 1);
    const bool mayStart = !machineHasCameras();

    // No sound server, no display: nothing outside the process is reached.
    setenv("PULSE_SERVER", "unix:/nonexistent/morvi-fuzz/pulse/native", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");

    int failedRounds = 0;
    for (long round = 0; round < rounds; ++round) {
        const auto roundSeed =
            static_cast<std::uint64_t>(seed) * 1'000'003u + static_cast<std::uint64_t>(round);
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child < 0) {
            std::perror("fork");
            return 2;
        }
        if (child == 0)
            std::exit(runRound(roundSeed, calls, mayStart));
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "round %ld (seed %ld) failed: %s %d\n", round, seed,
                         WIFSIGNALED(status) ? "signal" : "exit status",
                         WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
            ++failedRounds;
        }
    }
    std::printf("%ld rounds of %ld calls from seed %ld: %d failed\n", rounds, calls, seed,
                failedRounds);
    return failedRounds == 0 ? 0 : 1;
}
