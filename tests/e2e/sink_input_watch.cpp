#include "sink_input_watch.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace morvi::test {
namespace {

// The server's main thread logs a new sink input in one message: a line naming it, then a line
// each property, indented. Each line of the log names the thread and the source file first;
// other threads may write lines in between.
constexpr char kMainThread[] = "[pulseaudio] ";
constexpr char kCreated[] = "[pulseaudio] sink-input.c: Created input ";
constexpr char kProperty[] = "[pulseaudio] sink-input.c:     ";

// The sink inputs in the log's text, in the order they were created.
std::vector<SinkInputWatch::Logged> sink_inputs_in(const std::string& log) {
    std::vector<SinkInputWatch::Logged> inputs;
    std::istringstream text(log);
    // Only whole lines count: the server may be writing the last one.
    for (std::string line; std::getline(text, line) && !text.eof();) {
        if (line.find(kCreated) != std::string::npos) {
            if (!inputs.empty()) {
                inputs.back().complete = true;
            }
            inputs.push_back({line + '\n'});
        } else if (inputs.empty()) {
            continue;
        } else if (line.find(kProperty) != std::string::npos) {
            inputs.back().lines += line + '\n';
        } else if (line.find(kMainThread) != std::string::npos) {
            inputs.back().complete = true;
        }
    }
    return inputs;
}

}  // namespace

SinkInputWatch::SinkInputWatch() {
    const char* log = std::getenv("MORVI_SOUND_SERVER_LOG");
    if (log == nullptr) {
        throw std::runtime_error("no MORVI_SOUND_SERVER_LOG: run under with_sound_server.sh");
    }
    log_ = log;
    before_ = logged().size();
}

std::vector<SinkInputWatch::Logged> SinkInputWatch::logged() {
    std::ifstream file(log_);
    std::ostringstream text;
    text << file.rdbuf();
    std::vector<Logged> inputs = sink_inputs_in(text.str());
    inputs.erase(inputs.begin(),
                 inputs.begin() + static_cast<std::ptrdiff_t>(std::min(before_, inputs.size())));
    return inputs;
}

int SinkInputWatch::appeared() {
    return static_cast<int>(logged().size());
}

bool SinkInputWatch::await_more_than(int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<Logged> inputs = logged();
        if (std::ranges::count_if(inputs, &Logged::complete) > count) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string SinkInputWatch::last_listing() {
    const std::vector<Logged> inputs = logged();
    const auto last = std::ranges::find_if(inputs.rbegin(), inputs.rend(), &Logged::complete);
    return last == inputs.rend() ? "" : last->lines;
}

}  // namespace morvi::test
