#include "sink_input_watch.h"

#include <chrono>
#include <stdexcept>

namespace morvi::test {
namespace {

std::string list_sink_inputs() {
    const char* argv[] = {"pactl", "list", "sink-inputs", nullptr};
    gchar* out = nullptr;
    const bool ran = g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH,
                                  nullptr, nullptr, &out, nullptr, nullptr, nullptr);
    std::string listing = ran && out != nullptr ? out : "";
    g_free(out);
    return listing;
}

}  // namespace

SinkInputWatch::SinkInputWatch() {
    GError* error = nullptr;
    subscription_ =
        g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error, "pactl", "subscribe", nullptr);
    if (subscription_ == nullptr) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("pactl subscribe: " + message);
    }
    reader_ = std::thread([this] { read_events(); });
}

SinkInputWatch::~SinkInputWatch() {
    g_subprocess_force_exit(subscription_);
    g_subprocess_wait(subscription_, nullptr, nullptr);
    reader_.join();
    g_object_unref(subscription_);
}

void SinkInputWatch::read_events() {
    GDataInputStream* input = g_data_input_stream_new(g_subprocess_get_stdout_pipe(subscription_));
    while (char* line = g_data_input_stream_read_line(input, nullptr, nullptr, nullptr)) {
        const bool appeared = std::string(line).starts_with("Event 'new' on sink-input");
        g_free(line);
        if (appeared) {
            std::string listing = list_sink_inputs();
            {
                std::lock_guard lock(mutex_);
                ++appeared_;
                listing_ = std::move(listing);
            }
            changed_.notify_all();
        }
    }
    g_object_unref(input);
}

int SinkInputWatch::appeared() {
    std::lock_guard lock(mutex_);
    return appeared_;
}

bool SinkInputWatch::await_more_than(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return appeared_ > count; });
}

std::string SinkInputWatch::last_listing() {
    std::lock_guard lock(mutex_);
    return listing_;
}

}  // namespace morvi::test
