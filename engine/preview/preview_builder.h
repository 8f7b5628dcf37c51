#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "analysis/bgra_frame.h"
#include "base/engine_codes.h"
#include "preview/preview_encoder.h"
#include "preview/preview_mailbox.h"
#include "preview/preview_overlay.h"
#include "scheduling/clock.h"
#include "scheduling/serial_queue.h"

namespace morvi {

// Makes preview frames while the page asks for them: the overlay is taken on the engine queue,
// the picture is encoded on the preview queue and lands in the mailbox, where the page's poll
// picks it up.
class PreviewBuilder {
  public:
    // Receives EngineEvent::PreviewEncode after every encode, on the preview queue; the engine
    // forwards it to its own queue.
    using EventSink = std::function<void(EngineEvent event, double a, double b)>;

    PreviewBuilder(Clock& clock, SerialQueue& previewQueue, EventSink events);
    // Waits for the encodes in flight.
    ~PreviewBuilder();
    PreviewBuilder(const PreviewBuilder&) = delete;
    PreviewBuilder& operator=(const PreviewBuilder&) = delete;

    // Engine queue, for every frame that passes the frame gate, `now` being its uptime. Does
    // nothing unless a preview is wanted and due.
    void makePreview(const BgraFrame& frame, double now, const PreviewSources& sources);

    // Any thread: renews (wanted) or ends the lease; the latest preview frame, or "{}".
    std::string read(bool wanted, double now);

  private:
    void encode(const BgraFrame& frame, const PreviewOverlay& overlay, std::uint64_t ticket,
                double sourceTime);

    Clock& clock_;
    SerialQueue& previewQueue_;
    EventSink events_;
    PreviewMailbox mailbox_;
    PreviewEncoder encoder_;  // preview queue only
};

}  // namespace morvi
