/*
 * Drives the installed command table through the fake host the way a page does: a command name,
 * JSON arguments and the calling window's label, answered with a {"value":...} or {"error":...}
 * envelope. It checks that every known name answers, that any other name or a flawed argument is
 * refused before anything runs, and that the answers keep their shape. Further cases follow single
 * commands to their effects on disk, on the records, on the windows and on the recording engine.
 */
#include "commands/command_table.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "main/commands/command_table_fixture.h"

namespace morvi::test {
namespace {

using Calls = std::vector<std::string>;

// The 37 commands as the pages know them, each with arguments that it accepts.
struct Command {
    const char* name;
    const char* arguments;
};
// The loop below calls them in this order, so close_app must stay last: once the loop stops, the
// later commands would run against a stopped host.
const Command kCommands[] = {
    {"native_start", R"({"style":"soft-focus","intensity":2})"},
    {"native_control", R"({"action":"native_medium"})"},
    {"native_info", "{}"},
    {"native_sound", R"({"enabled":true,"preset":1,"volume":0.5,"preview":false})"},
    {"native_quality", R"({"detail":true,"fallback":false})"},
    {"native_preview", R"({"enabled":false})"},
    {"native_snapshot", "{}"},
    {"native_review", "{}"},
    {"native_detection_mode", R"({"mode":"face"})"},
    {"native_detection_settings", "{}"},
    {"native_sound_settings", "{}"},
    {"native_reaction_speed", R"({"speed":1,"customDelay":0})"},
    {"native_camera_authorization", "{}"},
    {"native_camera_present", "{}"},
    {"native_open_camera_settings", "{}"},
    {"native_capture_allowed", "{}"},
    {"native_capture_set_allowed", R"({"allowed":true})"},
    {"alpha_hint_enabled", R"({"enabled":false})"},
    {"alpha_hint_renderer", R"({"native":true})"},
    {"alpha_hint_style", R"({"style":"soft-focus","intensity":2})"},
    {"show_visual_hint", R"({"style":"soft-focus","intensity":2,"animation":null})"},
    {"ready_visual_hint", R"({"revision":0})"},
    {"complete_visual_hint", R"({"revision":0,"reducedMotion":true})"},
    {"trace_visual_hint", R"({"revision":0,"stage":"boot"})"},
    {"spike_tick", "{}"},
    {"spike_state", R"({"visibility":"hidden","hasFocus":false})"},
    {"spike_log_path", "{}"},
    {"alpha_status", R"({"running":false,"paused":false})"},
    {"alpha_logging", R"({"enabled":false})"},
    {"alpha_diagnostic", R"({"sample":[1,0,0,0,0,0,0,0,0,false,false,0,0,false,false,false,0,)"
                         R"("","",0]})"},
    {"set_app_locale", R"({"locale":"de","explicit":false})"},
    {"system_language", "{}"},
    {"open_diagnostics", "{}"},
    {"reveal_main", "{}"},
    {"background_app", "{}"},
    {"page_stored_again", "{}"},
    {"close_app", "{}"},  // last: the application stops
};

// Only the envelope's prefix is compared, since the values differ from command to command.
TEST_F(CommandTableTest, EveryCommandAnswersAPageByItsExactName) {
    for (const Command& command : kCommands) {
        SCOPED_TRACE(command.name);
        const std::string envelope = invoke(command.name, command.arguments);
        EXPECT_EQ(envelope.rfind(R"({"value":)", 0), 0u) << envelope;
    }
    // The count keeps this table in step with the installed commands.
    EXPECT_EQ(std::size(kCommands), 37u);
    EXPECT_TRUE(host.loop_stopped());
    // page_stored_again reports through the fixture's callback exactly once.
    EXPECT_EQ(stored_again, 1);
}

TEST_F(CommandTableTest, AnyOtherNameRunsNothing) {
    // Names that differ only by case, by a trailing space or by being empty find no command, so
    // lookup is exact.
    for (const char* name : {"native_foo", "Native_start", "native_start ", "NATIVE_INFO", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(invoke(name, R"({"style":"soft-focus","intensity":2})"),
                  std::string(R"({"error":"unknown command: )") + name + "\"}");
    }
    // The arguments would start native_start, yet nothing starts and the engine sees no call.
    EXPECT_FALSE(native().running.load());
    EXPECT_EQ(engine.calls(), Calls{});
}

TEST_F(CommandTableTest, AFlawedArgumentRejectsTheCallBeforeAnythingRuns) {
    struct Case {
        const char* name;
        const char* arguments;
        const char* rejection;
    };
    // The quotes in the rejections are escaped because each text sits inside the JSON error
    // envelope.
    const Case cases[] = {
        {"native_quality", R"({"detail":true})",
         R"(invalid argument \"fallback\" of native_quality: the key is missing)"},
        {"native_start", R"({"style":"soft-focus","intensity":300})",
         R"(invalid argument \"intensity\" of native_start: expected an unsigned 8-bit integer)"},
        {"native_start", R"({"intensity":2})",
         R"(invalid argument \"style\" of native_start: the key is missing)"},
        {"ready_visual_hint", R"({"revision":-1})",
         R"(invalid argument \"revision\" of ready_visual_hint: expected an unsigned 64-bit )"
         R"(integer)"},
        {"native_sound", R"({"enabled":true,"preset":1.5,"volume":0.5,"preview":false})",
         R"(invalid argument \"preset\" of native_sound: expected a signed 32-bit integer)"},
        {"native_capture_set_allowed", R"({"allowed":"false"})",
         R"(invalid argument \"allowed\" of native_capture_set_allowed: expected a boolean)"},
        {"native_control", R"({"action":null})",
         R"(invalid argument \"action\" of native_control: expected a string)"},
        {"alpha_status", R"({"running":true,"paused":false,"snoozeUntil":1.5})",
         R"(invalid argument \"snoozeUntil\" of alpha_status: expected a signed 64-bit integer)"},
        {"native_reaction_speed", R"({"speed":1})",
         R"(invalid argument \"customDelay\" of native_reaction_speed: the key is missing)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(invoke(c.name, c.arguments), std::string(R"({"error":")") + c.rejection + "\"}");
    }
    EXPECT_EQ(engine.calls(), Calls{});
    EXPECT_FALSE(native().running.load());
    // No case advanced the hint revision either, so refusal happens before any command body runs.
    EXPECT_EQ(hint_state().revision.load(), 0u);

    // A repeated key nested inside the animation object is refused too.
    const std::string repeated = invoke(
        "show_visual_hint",
        R"({"style":"soft-focus","intensity":2,"animation":{"blur":2,"fadeIn":300,"fadeIn":1,"fadeOut":5}})");
    EXPECT_NE(repeated.find(R"(invalid argument \"animation\" of show_visual_hint)"),
              std::string::npos)
        << repeated;
}

// Each command answers null once its optional key is null or absent.
TEST_F(CommandTableTest, OptionalArgumentsMayBeNullOrAbsent) {
    EXPECT_EQ(invoke("alpha_status", R"({"running":false,"paused":false,"snoozeUntil":null})"),
              R"({"value":null})");
    EXPECT_EQ(invoke("ready_visual_hint", R"({"revision":0,"reducedMotion":null})"),
              R"({"value":null})");
    EXPECT_EQ(invoke("alpha_hint_style", R"({"style":"wash-focus","intensity":7})"),
              R"({"value":null})");
    // The intensity of 7 sent above is stored as 3.
    EXPECT_EQ(native().hint_style.get().style, "wash-focus");
    EXPECT_EQ(native().hint_style.get().intensity, 3);
}

// Settings kept as text are answered as a JSON string holding JSON, so the sound settings come
// back with escaped quotes, and the review and detection settings as the string "{}".
TEST_F(CommandTableTest, AnswersKeepTheirShape) {
    engine.sound_text = R"({"enabled":true,"preset":2,"volume":0.35})";
    EXPECT_EQ(invoke("native_sound_settings", "{}"),
              R"({"value":"{\"enabled\":true,\"preset\":2,\"volume\":0.35}"})");
    EXPECT_EQ(invoke("native_review", "{}"), R"({"value":"{}"})");
    EXPECT_EQ(invoke("native_detection_settings", "{}"), R"({"value":"{}"})");
    engine.authorization = 2;
    EXPECT_EQ(invoke("native_camera_authorization", "{}"), R"({"value":2})");
    EXPECT_EQ(invoke("native_camera_present", "{}"), R"({"value":true})");
    engine.present = false;
    EXPECT_EQ(invoke("native_camera_present", "{}"), R"({"value":false})");
    EXPECT_EQ(invoke("native_info", "{}"), R"({"value":[false,0,"FaceTime-Kamera"]})");
    EXPECT_EQ(invoke("system_language", "{}"), R"({"value":"en-GB"})");
    const std::string snapshot = invoke("native_snapshot", "{}");
    // Compared only up to the cpuPercent key, whose value is not fixed here.
    EXPECT_EQ(snapshot.rfind(R"({"value":{"enabled":false,"status":0,"camera":"FaceTime-Kamera",)"
                             R"("hintActive":false,"snoozeUntil":null,"performance":{"cpuPercent")",
                             0),
              0u)
        << snapshot;
}

// The folder is created before the opener runs, so it exists even when opening fails. A failed
// exit with no start error gives a fixed message, while a start error is passed on as the error
// text.
TEST_F(CommandTableTest, OpenDiagnosticsCreatesTheFolderThenOpensIt) {
    ASSERT_FALSE(std::filesystem::exists(home));
    opener_answer = {{}, false};  // the opener exited with 2
    EXPECT_EQ(invoke("open_diagnostics", "{}"), R"({"error":"Could not open diagnostics"})");
    EXPECT_TRUE(std::filesystem::is_directory(diagnostics_folder));
    EXPECT_EQ(opened, std::vector{diagnostics_folder});

    opener_answer = {"Failed to execute child process “gio” (No such file or directory)", false};
    EXPECT_EQ(invoke("open_diagnostics", "{}"),
              R"x({"error":"Failed to execute child process “gio” (No such file or directory)"})x");

    opener_answer = {{}, true};
    EXPECT_EQ(invoke("open_diagnostics", "{}"), R"({"value":null})");
}

// A plain file at .local/share blocks creating the folder: the error names the creation, and the
// opener is never called.
TEST_F(CommandTableTest, OpenDiagnosticsAnswersAFolderItCannotCreate) {
    std::filesystem::create_directories(home / ".local");
    std::ofstream(home / ".local/share") << "a file where the folder belongs";
    const std::string envelope = invoke("open_diagnostics", "{}");
    EXPECT_NE(envelope.find("cannot create the diagnostics folder"), std::string::npos) << envelope;
    EXPECT_TRUE(opened.empty());
}

// The path of this run's file is answered without switching logging on and without creating the
// file.
TEST_F(CommandTableTest, LogPathNamesThisRunsFileWhileDiagnosticsAreOff) {
    EXPECT_EQ(invoke("spike_log_path", "{}"), R"({"value":")" + kCsvPath.string() + "\"}");
    EXPECT_FALSE(host.state<SpikeState>().logging.load());
    EXPECT_FALSE(std::filesystem::exists(kCsvPath));
}

TEST(ShellCommands, ALogPathThatIsNotUtf8IsAnsweredWithReplacements) {
    fw::FakeHost host;
    // The byte \xff is not valid UTF-8 in the path.
    host.manage<SpikeState>("/home/u/Diagnose-\xff/morvi-alpha-log-1.csv", MonotonicInstant{});
    RecordingEngine engine;
    commands::ShellCommands shell(host, engine, {}, "/home/u");
    // The invalid byte is answered as U+FFFD, so the answer stays valid JSON text.
    EXPECT_EQ(shell.spike_log_path().text(), "\"/home/u/Diagnose-\uFFFD/morvi-alpha-log-1.csv\"");
}

TEST_F(CommandTableTest, PageHeartbeatAndVisibilityReachTheSpikeState) {
    invoke("spike_tick", "{}");
    invoke("spike_tick", "{}");
    invoke("spike_state", R"({"visibility":"hidden","hasFocus":false})");
    const SpikeState& spike = host.state<SpikeState>();
    EXPECT_EQ(spike.tick_count.load(), 2u);
    EXPECT_EQ(spike.visibility.get(), "hidden");
    EXPECT_FALSE(spike.has_focus.load());
}

// Sequences 5, 3, 6, 6 arrive one second apart: 5 is kept, 3 is older and dropped, the first 6 is
// kept, the second 6 is not newer and dropped. Every call still answers null, and the stored
// arrival time is that of the first 6, one second before now.
TEST_F(CommandTableTest, OnlyANewerDiagnosticSampleIsKept) {
    const auto sample = [](int sequence) {
        return R"({"sample":[)" + std::to_string(sequence) +
               R"(,0,0,0,0,0,0,0,0,false,false,0,0,false,false,false,0,"","",0]})";
    };
    for (const int sequence : {5, 3, 6, 6}) {
        now += std::chrono::seconds(1);
        EXPECT_EQ(invoke("alpha_diagnostic", sample(sequence)), R"({"value":null})");
    }
    const ReceivedDiagnosticSample stored = host.state<DiagnosticState>().newest.get();
    EXPECT_EQ(stored.sample.sequence, 6u);
    EXPECT_EQ(stored.arrived_at, now - std::chrono::seconds(1));
}

// reveal_main, called from the overlay, acts on main: it shows it and undoes the minimize but does
// not focus it. background_app hides only the calling window and answers an error for an unknown
// label.
TEST_F(CommandTableTest, WindowsCommandsActOnTheirOwnWindows) {
    host.minimize("main");
    (void)host.hide_window("main");
    (void)host.show_window("hint-overlay");
    EXPECT_EQ(invoke("reveal_main", "{}", "hint-overlay"), R"({"value":null})");
    EXPECT_TRUE(host.window("main")->visible);
    EXPECT_FALSE(host.window("main")->minimized);
    EXPECT_FALSE(host.window("main")->focused);

    EXPECT_EQ(invoke("background_app", "{}", "hint-overlay"), R"({"value":null})");
    EXPECT_FALSE(host.window("hint-overlay")->visible);
    EXPECT_TRUE(host.window("main")->visible);
    EXPECT_EQ(invoke("background_app", "{}", "gone"), R"({"error":"no window labelled \"gone\""})");
}

// Switching logging off reaches the engine as logging(false). Switching it on when the diagnostics
// folder cannot be made answers an error, and the engine gets no logging(true), so the engine is
// only switched after the files are in place.
TEST_F(CommandTableTest, LoggingSwitchesTheEnginesCameraLogWithTheDiagnosticsFiles) {
    EXPECT_EQ(invoke("alpha_logging", R"({"enabled":false})"), R"({"value":null})");
    EXPECT_EQ(engine.calls(), Calls{"logging(false)"});
    EXPECT_FALSE(host.state<SpikeState>().logging.load());

    // A file where the diagnostics folder's parent belongs: answered, and the engine's log is
    // left as it was.
    std::filesystem::create_directories(home);
    // home must exist first, so the plain file can stand where the .local folder belongs.
    std::ofstream(home / ".local") << "not a folder";
    const std::string refused = invoke("alpha_logging", R"({"enabled":true})");
    EXPECT_TRUE(refused.starts_with(R"({"error":")")) << refused;
    EXPECT_EQ(engine.calls(), Calls{"logging(false)"});
    EXPECT_FALSE(host.state<SpikeState>().logging.load());
}

// A stored sample of sequence 5 survives three flawed ones, and a whole sample of sequence 9 then
// replaces it, so a rejection leaves the stored sample as it was.
TEST_F(CommandTableTest, AFlawedSampleIsRejectedAndTheStoredOneStays) {
    const std::string fields = R"(0,0,0,0,0,0,0,0,false,false,0,0,false,false,false,0,"","",0)";
    EXPECT_EQ(invoke("alpha_diagnostic", R"({"sample":[5,)" + fields + "]}"), R"({"value":null})");
    // Left without its closing brace and without trackMuted, so each case below appends the rest
    // and "}}" closes both the sample and the arguments.
    const std::string object =
        R"({"sequence":9,"timerTotal":0,"heartbeatTotal":0,"videoChangesTotal":0,)"
        R"("attemptsTotal":0,"errorsTotal":0,"ipcFailures":0,"watchdogTotal":0,)"
        R"("restartsTotal":0,"running":false,"paused":false,"videoTime":0,"readyState":0,)"
        R"("videoPaused":false,"trackLive":false,"lastErrorKind":"","lastErrorStage":"",)"
        R"("decodedFrames":0,"lastErrorAtMs":0)";
    const std::vector<std::string> flawed{
        R"({"sample":[9,)" + fields.substr(0, fields.rfind(',')) + "]}",  // 19 values
        R"({"sample":)" + object + "}}",                                  // no "trackMuted"
        R"({"sample":)" + object + R"(,"trackMuted":false,"trackMuted":true}})",
    };
    for (const std::string& arguments : flawed) {
        const std::string answer = invoke("alpha_diagnostic", arguments);
        EXPECT_TRUE(answer.starts_with(R"({"error":")")) << arguments << " -> " << answer;
    }
    EXPECT_EQ(host.state<DiagnosticState>().newest.get().sample.sequence, 5u);
    // Adding trackMuted makes the same object whole, and it is taken.
    EXPECT_EQ(invoke("alpha_diagnostic", R"({"sample":)" + object + R"(,"trackMuted":true}})"),
              R"({"value":null})")
        << "the same object whole is taken";
    EXPECT_EQ(host.state<DiagnosticState>().newest.get().sample.sequence, 9u);
}

}  // namespace
}  // namespace morvi::test
