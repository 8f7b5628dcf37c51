/*
 * Drives preview production across two queues. makePreview runs on the engine queue: it gets a
 * ticket from the mailbox and snapshots the overlay, then posts an encode to the preview queue.
 * encode builds the JSON document and hands it back to the mailbox with its timing. read passes
 * the page's poll straight to the mailbox.
 */
#include "preview/preview_builder.h"

#include <optional>
#include <utility>

#include "preview/preview_frame.h"

namespace morvi {

PreviewBuilder::PreviewBuilder(Clock& clock, SerialQueue& previewQueue, EventSink events)
    : clock_(clock), previewQueue_(previewQueue), events_(std::move(events)) {}

PreviewBuilder::~PreviewBuilder() {
    previewQueue_.sync([] {});
}

void PreviewBuilder::makePreview(const BgraFrame& frame, double now,
                                 const PreviewSources& sources) {
    // No ticket means there is no live lease, an encode is still running, or less than the spacing
    // has passed since the last start, so this frame is skipped.
    const auto ticket = mailbox_.reserve(now);
    if (!ticket)
        return;
    // The overlay is copied here, where the engine state is consistent; the frame's pixels are
    // shared, not copied.
    previewQueue_.async([this, frame, overlay = preview_overlay(sources, now), ticket = *ticket,
                         now] { encode(frame, overlay, ticket, now); });
}

std::string PreviewBuilder::read(bool wanted, double now) {
    return mailbox_.read(wanted, now);
}

void PreviewBuilder::encode(const BgraFrame& frame, const PreviewOverlay& overlay,
                            std::uint64_t ticket, double sourceTime) {
    const double started = clock_.monotonicSeconds();
    std::optional<std::string> document;
    if (const auto image = encoder_.encode(frame))
        document = preview_frame_json(overlay, *image);
    const double finished = clock_.monotonicSeconds();
    // complete is called even when encoding or JSON building failed, because it is what clears the
    // mailbox's busy flag; without it no later reserve would succeed.
    mailbox_.complete(ticket, std::move(document), sourceTime, finished);
    if (events_)
        events_(EngineEvent::PreviewEncode, (finished - started) * 1000.0, 0);
}

}  // namespace morvi
