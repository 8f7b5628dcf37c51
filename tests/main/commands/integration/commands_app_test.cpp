// The application's shell with the real engine and its page commands, under Xvfb with a session
// bus, a temporary HOME and no camera; a fixture page calls a sample of commands through the
// page global and reports what it received. Usage: morvi_commands_integration <probe>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "main/fw/integration/probe_process.h"

namespace morvi::test {
namespace {

using nlohmann::ordered_json;

std::string probe_program;

class CommandsApp : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "morvi-commands-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
    }

    void TearDown() override { std::filesystem::remove_all(home_); }

    // The value of the first report of the check from the window, whenever it came.
    static ordered_json report(ProbeProcess& probe, const std::string& window,
                               const std::string& check) {
        const std::string prefix = "report " + window + " ";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            for (const std::string& line : probe.lines()) {
                if (line.starts_with(prefix)) {
                    const ordered_json call = ordered_json::parse(line.substr(prefix.size()));
                    if (call.at("check") == check) {
                        return call.at("value");
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "no report \"" << check << "\" from " << window;
        return nullptr;
    }

    std::filesystem::path home_;
};

ordered_json value(const std::string& text) {
    return ordered_json{{"value", ordered_json::parse(text)}};
}

// An object or array, as the page received it, in its text form.
ordered_json text_of(const std::string& text) {
    return ordered_json{{"value", text}};
}

ordered_json rejection(const std::string& text) {
    return ordered_json{{"error", text}, {"type", "string"}};
}

TEST_F(CommandsApp, PagesGetAnswersAndErrorTextsAsTheShellGivesThem) {
    ProbeProcess probe(probe_program, home_.string());
    const ordered_json calls = report(probe, "main", "calls");
    ASSERT_TRUE(calls.is_array());
    // The page's calls in their order: name, then what the call gave.
    ASSERT_EQ(calls.size(), 16u);
    ordered_json answers = ordered_json::object();
    for (const ordered_json& call : calls) {
        std::string name = call[0].get<std::string>();
        while (answers.contains(name)) {
            name += "'";
        }
        answers[name] = call[1];
    }
    EXPECT_EQ(answers["native_info"], text_of(R"([false,0,"Noch keine Kamera gewählt"])"));
    EXPECT_TRUE(answers["native_camera_authorization"]["value"].is_number_integer());
    EXPECT_EQ(answers["native_quality"],
              rejection(R"(invalid argument "fallback" of native_quality: the key is missing)"));
    EXPECT_EQ(answers["native_start"],
              rejection(R"(invalid argument "intensity" of native_start: expected an unsigned )"
                        R"(8-bit integer)"));
    EXPECT_EQ(answers["native_foo"], rejection("unknown command: native_foo"));
    EXPECT_EQ(answers["native_control"], rejection("Unbekannte Aktion"));
    EXPECT_EQ(answers["native_control'"], rejection("Bitte zuerst eine Kamera starten"));
    EXPECT_EQ(answers["native_sound"], rejection("Ungültige Klangeinstellung"));
    EXPECT_EQ(answers["native_detection_mode"], rejection("Invalid detection mode"));
    EXPECT_EQ(answers["native_reaction_speed"], rejection("Invalid reaction timing"));
    EXPECT_EQ(answers["native_capture_set_allowed"], value("true"));
    const std::string log_path = answers["spike_log_path"]["value"].get<std::string>();
    EXPECT_TRUE(
        log_path.starts_with((home_ / ".local/share/morvi/Diagnostics/morvi-alpha-log-").string()))
        << log_path;
    EXPECT_FALSE(std::filesystem::exists(log_path));
    const std::string snapshot = answers["native_snapshot"]["value"].get<std::string>();
    EXPECT_TRUE(snapshot.starts_with(R"({"enabled":false,"status":0,"camera":)")) << snapshot;
    EXPECT_NE(snapshot.find(R"(,"hintActive":false,"snoozeUntil":null,"performance":{)"),
              std::string::npos)
        << snapshot;
    EXPECT_EQ(answers["ready_visual_hint"],
              rejection(R"(invalid argument "revision" of ready_visual_hint: expected an )"
                        R"(unsigned 64-bit integer)"));
    EXPECT_EQ(answers["show_visual_hint"], value("null"));  // cues are off until the page says
    EXPECT_EQ(answers["alpha_diagnostic"],
              rejection(R"(invalid argument "sample" of alpha_diagnostic: expected an array of )"
                        R"(20 values)"));

    // Stopping detection tells the main page, and only the main page, with a bare string.
    EXPECT_EQ(report(probe, "main", "stop"), value("null"));
    EXPECT_EQ(report(probe, "main", "control"), "native_stop");
    EXPECT_EQ(report(probe, "hint-overlay", "loaded"), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (const std::string& line : probe.lines()) {
        EXPECT_FALSE(line.starts_with(R"(report hint-overlay {"check":"control")")) << line;
    }
}

}  // namespace
}  // namespace morvi::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::cerr << "usage: morvi_commands_integration <probe>\n";
        return 2;
    }
    morvi::test::probe_program = argv[1];
    return RUN_ALL_TESTS();
}
