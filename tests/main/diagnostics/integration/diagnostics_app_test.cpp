// The application's shell with the real engine, commands and supervision thread under Xvfb with a
// session bus and a temporary HOME: a fixture page switches diagnostics on and sends heartbeats,
// samples and a hostile visibility text until the file holds rows enough, then switches them off.
// Usage:
//   morvi_diagnostics_integration <probe>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fw/integration/probe_process.h"
#include "main/diagnostics/row_fields.h"

namespace morvi::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string probe_program;

class DiagnosticsApp : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "morvi-diagnostics-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
    }

    void TearDown() override { fs::remove_all(home_); }

    // The value of the next report of the check from the main page.
    static json report(ProbeProcess& probe, const std::string& check) {
        const std::string prefix = "report main ";
        while (const std::optional<std::string> line = probe.await(prefix)) {
            const json call = json::parse(line->substr(prefix.size()));
            if (call.at("check") == check) {
                return call.at("value");
            }
        }
        ADD_FAILURE() << "no report \"" << check << "\"";
        return nullptr;
    }

    fs::path home_;
};

std::vector<std::string> lines_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The lines of the run's CSV files in the folder that a line feed has ended so far.
std::vector<std::string> ended_lines(const fs::path& folder) {
    std::vector<std::string> lines;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (!entry.path().filename().string().starts_with("morvi-alpha-")) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            lines.push_back(text.substr(start, end - start));
        }
    }
    return lines;
}

// The header and four rows, the last with a sample: the supervision thread writes a row a
// second, as late as a busy machine lets it.
bool rows_enough(const fs::path& folder) {
    const std::vector<std::string> lines = ended_lines(folder);
    return lines.size() >= 5 && row_fields(lines.back()).size() > 9 &&
           row_fields(lines.back())[9] != "-1";
}

TEST_F(DiagnosticsApp, DiagnosticsWriteWholeRows) {
    const fs::path folder = home_ / ".local/share/morvi/Diagnostics";
    ProbeProcess probe(probe_program, home_.string());
    EXPECT_EQ(report(probe, "on"), (json{{"value", nullptr}}));
    // The limit only catches a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!rows_enough(folder) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    probe.send("stop");
    EXPECT_EQ(report(probe, "off"), (json{{"value", nullptr}}));
    probe.signal(SIGTERM);
    EXPECT_EQ(probe.wait(), 0);

    std::vector<fs::path> csv_files;
    const std::regex csv_name(R"(morvi-alpha-log-\d{8}-\d{6}\.csv)");
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("morvi-alpha-")) {
            EXPECT_TRUE(std::regex_match(name, csv_name)) << name;
            csv_files.push_back(entry.path());
        }
    }
    ASSERT_EQ(csv_files.size(), 1u);

    const std::vector<std::string> lines = lines_of(csv_files[0]);
    ASSERT_GE(lines.size(), 5u) << "the header and a row a second";
    EXPECT_EQ(lines[0].size() + 1, 1831u);
    const std::regex stamp(
        R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{3}|\.\d{6}|\.\d{9})?[+-]\d{2}:\d{2})");
    const std::regex sha("[0-9a-f]{40}");
    for (std::size_t index = 1; index < lines.size(); ++index) {
        const std::vector<std::string> row = row_fields(lines[index]);
        ASSERT_EQ(row.size(), 95u) << lines[index];
        EXPECT_TRUE(std::regex_match(row[0], stamp)) << row[0];
        EXPECT_EQ(row[5], "0.2.2");
        EXPECT_TRUE(std::regex_match(row[6], sha)) << row[6];
        EXPECT_TRUE(row[7] == "true" || row[7] == "false") << row[7];
    }
    const std::vector<std::string> last = row_fields(lines.back());
    EXPECT_EQ(last[3], "hiddenx");
    EXPECT_EQ(last[4], "false");
    EXPECT_NE(last[9], "-1") << "a sample has arrived";
    EXPECT_EQ(last[21], "12");
    EXPECT_EQ(last[27], "twowordsab");
}

}  // namespace
}  // namespace morvi::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::cerr << "usage: morvi_diagnostics_integration <probe>\n";
        return 2;
    }
    morvi::test::probe_program = argv[1];
    return RUN_ALL_TESTS();
}
