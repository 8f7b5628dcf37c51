#include "core/process_services.h"

#include <memory>

#include "preferences/json_file_preferences.h"
#include "scheduling/glib_main_queue.h"
#include "scheduling/thread_queue.h"
#include "sound/pulse_sound_player.h"
#include "vision/onnx_detector.h"

namespace morvi {

namespace {

// Starts the PulseAudio player at the first sound, so that a process that never sounds keeps
// no player thread. UI queue only, like every player call.
class LazyPulsePlayer final : public SoundPlayer {
  public:
    void play(const Bytes& wave, double volume, StartReport report) override {
        if (!player_)
            player_ = std::make_unique<PulseSoundPlayer>();
        player_->play(wave, volume, std::move(report));
    }
    void stop() override {
        if (player_)
            player_->stop();
    }

  private:
    std::unique_ptr<PulseSoundPlayer> player_;
};

struct ProcessServices {
    SystemClock clock;
    ThreadQueue engineQueue;
    GlibMainQueue uiQueue;
    ThreadQueue previewQueue;
    JsonFilePreferences preferences;
    ThreadQueue soundQueue;
    LazyPulsePlayer soundPlayer;
    EngineServices services{
        clock,       engineQueue, uiQueue,     previewQueue,
        preferences, soundQueue,  soundPlayer, [] {
                                return std::make_unique<OnnxDetector>(); }};
};

ProcessServices& all_services() {
    // Never destroyed: engine work may still be running while the process exits.
    static ProcessServices* const services = new ProcessServices();
    return *services;
}

}  // namespace

EngineServices& process_services() {
    return all_services().services;
}

bool preferences_folder_takes_files() {
    return all_services().preferences.folderTakesFiles();
}

}  // namespace morvi
