/*
 * Hands each clip to one worker thread that connects to the sound server and writes the clip in
 * small blocking chunks. play and stop only swap the single pending request and advance a ticket
 * under the mutex. The worker takes the pending request together with the ticket current at that
 * moment, and ends the sound once the ticket moves on. A displaced request reports "not started",
 * outside the mutex.
 */
#include "sound/pulse_sound_player.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "files/locale_file.h"
#include "files/log.h"

namespace morvi {

namespace {

// Small enough that a stop is heard within a few tens of milliseconds: writes block once this
// much is buffered, and the stop is checked between writes.
constexpr pa_usec_t kBufferMicroseconds = 50'000;

// The stream's name, which the desktop's volume mixer shows beside the application's.
const char* streamName(std::string_view language) {
    return language == "en" ? "Sound cue" : "Hinweiston";
}

}  // namespace

PulseSoundPlayer::PulseSoundPlayer() : worker_([this] { run(); }) {}

PulseSoundPlayer::~PulseSoundPlayer() {
    std::optional<Request> displaced;
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        // Ends the clip being written at its next ticket check; the join waits for that.
        ++ticket_;
        displaced = std::exchange(pending_, std::nullopt);
    }
    wake_.notify_one();
    worker_.join();
    if (displaced)
        displaced->report(false);
}

void PulseSoundPlayer::play(const Bytes& wave, double volume, StartReport report) {
    auto clip = decodeWave(wave);
    if (!clip) {
        report(false);
        return;
    }
    const double gain = playbackVolume(volume);
    for (std::int16_t& sample : clip->samples) {
        // Gain is at most 1, so the product stays in range: 0.5 turns 20000 into 10000.
        sample = static_cast<std::int16_t>(sample * gain);
    }
    supersede(Request{std::move(*clip), std::move(report)});
}

void PulseSoundPlayer::stop() {
    supersede(std::nullopt);
}

void PulseSoundPlayer::supersede(std::optional<Request> next) {
    std::optional<Request> displaced;
    {
        std::lock_guard lock(mutex_);
        ++ticket_;
        displaced = std::exchange(pending_, std::move(next));
    }
    wake_.notify_one();
    if (displaced)
        displaced->report(false);
}

bool PulseSoundPlayer::current(std::uint64_t ticket) {
    std::lock_guard lock(mutex_);
    return ticket == ticket_;
}

void PulseSoundPlayer::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Quit is checked first; the destructor has already taken any pending request.
        wake_.wait(lock, [this] { return quit_ || pending_.has_value(); });
        if (quit_)
            return;
        const Request request = std::move(*std::exchange(pending_, std::nullopt));
        // Read under the same lock as the request, so only a play or stop made after this point
        // makes it stale.
        const std::uint64_t ticket = ticket_;
        lock.unlock();
        playClip(request, ticket);
        lock.lock();
    }
}

void PulseSoundPlayer::playClip(const Request& request, std::uint64_t ticket) {
    const PcmClip& clip = request.clip;
    // The channel count must fit the sample spec's 8-bit field, and an empty clip is refused
    // before a stream is opened.
    if (clip.channels > PA_CHANNELS_MAX || clip.samples.empty()) {
        request.report(false);
        return;
    }
    const pa_sample_spec format{PA_SAMPLE_S16LE, clip.sampleRate,
                                static_cast<std::uint8_t>(clip.channels)};
    const auto bufferBytes =
        static_cast<std::uint32_t>(pa_usec_to_bytes(kBufferMicroseconds, &format));
    // Only the target length (second field) is set, to about 50 ms, which is 4410 bytes for mono
    // at 44.1 kHz; -1 leaves the other fields to the server.
    const pa_buffer_attr buffer{static_cast<std::uint32_t>(-1), bufferBytes,
                                static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                                static_cast<std::uint32_t>(-1)};
    int error = 0;
    pa_simple* stream =
        pa_simple_new(nullptr, "Morvi", PA_STREAM_PLAYBACK, nullptr,
                      streamName(current_interface_language()), &format, nullptr, &buffer, &error);
    if (stream == nullptr) {
        log_warning(std::string("sound: no playback: ") + pa_strerror(error));
        request.report(false);
        return;
    }

    const auto* bytes = reinterpret_cast<const std::uint8_t*>(clip.samples.data());
    const std::size_t total = clip.samples.size() * sizeof(std::int16_t);
    const std::size_t frameBytes = clip.channels * sizeof(std::int16_t);
    // Whole frames per write, and at least one frame even when the buffer is smaller than a frame.
    const std::size_t chunk = std::max(frameBytes, bufferBytes / frameBytes * frameBytes);
    bool started = false;
    bool failed = false;
    // current() locks the mutex on each pass, so a stop takes effect at the next chunk.
    for (std::size_t at = 0; at < total && current(ticket); at += chunk) {
        if (pa_simple_write(stream, bytes + at, std::min(chunk, total - at), &error) < 0) {
            log_warning(std::string("sound: playback failed: ") + pa_strerror(error));
            failed = true;
            break;
        }
        if (!started) {
            started = true;
            // Reported once, after the first write succeeds; a later failure does not report
            // again.
            request.report(true);
        }
    }
    if (!started)
        request.report(false);
    // Freeing the stream drops whatever is still buffered, which is what a stop wants.
    if (started && !failed && current(ticket))
        pa_simple_drain(stream, nullptr);
    pa_simple_free(stream);
}

}  // namespace morvi
