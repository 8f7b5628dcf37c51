/*
 * Tests PreviewMailbox, which holds the latest preview JSON between the encoder and a polling
 * reader. A read with enabled true starts or renews a one-second lease. reserve hands out a ticket
 * only while the lease is live, no encode is in flight and enough time has passed since the last
 * start. complete returns the ticket with an optional frame plus its capture and finish times.
 * Every time is a double in seconds passed in by the caller, so the tests drive the clock
 * directly.
 */
#include "preview/preview_mailbox.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace morvi {
namespace {

// "{}" is what read returns whenever there is no frame to serve.
constexpr const char* kNoFrame = "{}";
constexpr const char* kFrame = R"({"timestamp":10})";

// Stores kFrame for a frame captured at `captured`, finished 0.1 s later; the lease must be live.
void store(PreviewMailbox& mailbox, double captured) {
    // An ASSERT inside a void helper returns only from the helper; the calling test carries on.
    const auto ticket = mailbox.reserve(captured);
    ASSERT_TRUE(ticket);
    mailbox.complete(*ticket, kFrame, captured, captured + 0.1);
}

TEST(PreviewMailbox, LeaseStartsWithAReadAndEndsOneSecondAfterTheLast) {
    PreviewMailbox mailbox;
    // No read has happened yet, so there is no lease and reserve refuses.
    EXPECT_FALSE(mailbox.reserve(10.0)) << "nobody asked yet";

    EXPECT_EQ(mailbox.read(true, 10.0), kNoFrame);
    const auto first = mailbox.reserve(10.0);
    ASSERT_TRUE(first) << "reservable as soon as the lease is live";
    // Completing with no frame still frees the encoder; without it the next reserve would see an
    // encode in flight.
    mailbox.complete(*first, std::nullopt, 10.0, 10.01);

    // Polls 40 ms apart keep the lease alive well past its first second.
    double lastRead = 10.0;
    // Fifty polls 0.04 s apart put the last read at 12.0, so a reserve at 12.9 shows the lease
    // runs from the latest read, not the first.
    for (int poll = 1; poll <= 50; ++poll) {
        lastRead = 10.0 + poll * 0.04;
        mailbox.read(true, lastRead);
    }
    const auto renewed = mailbox.reserve(lastRead + 0.9);
    ASSERT_TRUE(renewed);
    mailbox.complete(*renewed, std::nullopt, lastRead + 0.9, lastRead + 0.95);

    // At exactly one second after the last read the lease is over, so it is live only for times
    // strictly before that.
    EXPECT_FALSE(mailbox.reserve(lastRead + 1.0)) << "the lease ended one second after the read";
}

TEST(PreviewMailbox, StartsOneEncodeAtATimeAtMost24ASecond) {
    PreviewMailbox mailbox;
    mailbox.read(true, 10.0);
    const auto first = mailbox.reserve(10.0);
    ASSERT_TRUE(first);
    // At 10.2 the lease is live and the spacing is ample; the only reason for refusal is the
    // ticket still out.
    EXPECT_FALSE(mailbox.reserve(10.2)) << "an encode is in flight";

    mailbox.complete(*first, std::nullopt, 10.0, 10.01);
    // A start 1/30 ≈ 0.033 s after the previous one is refused and one 0.05 s after is accepted,
    // consistent with a 1/24 ≈ 0.042 s minimum spacing.
    EXPECT_FALSE(mailbox.reserve(10.0 + 1.0 / 30)) << "a 30 fps camera's next frame is too soon";
    EXPECT_TRUE(mailbox.reserve(10.05));
}

TEST(PreviewMailbox, ServesAStoredFrameUntilTwoSecondsAfterItsCapture) {
    PreviewMailbox mailbox;
    mailbox.read(true, 10.0);
    store(mailbox, 10.0);

    // Each of these reads is within a second of the one before, so the lease stays live; at 12.0
    // the frame is two seconds old and is no longer served.
    EXPECT_EQ(mailbox.read(true, 10.1), kFrame);
    EXPECT_EQ(mailbox.read(true, 11.0), kFrame);
    EXPECT_EQ(mailbox.read(true, 11.99), kFrame);
    EXPECT_EQ(mailbox.read(true, 12.0), kNoFrame);
}

TEST(PreviewMailbox, StoresACompletionOnlyFromTheSameLeaseAndInTime) {
    struct Completion {
        const char* name;
        double captured;
        std::vector<std::pair<bool, double>> readsMeanwhile;  // (enabled, now)
        double finished;
        bool served;
    };
    // A frame finishing 0.8 s or exactly 0.75 s after capture is dropped, so it must finish less
    // than 0.75 s after capture; the read at 10.5 keeps the lease alive so lateness is the only
    // cause. In the lapsed case the read at 11.0 comes exactly one second after the read at 10.0
    // and starts a new lease. In the ended case a disabled read ends the lease and the next read
    // restarts it. In both, the old ticket no longer counts.
    const Completion completions[] = {
        {"finished in time", 10.0, {}, 10.1, true},
        {"finished 0.8 s after capture", 10.0, {{true, 10.5}}, 10.8, false},
        {"finished exactly 0.75 s after capture", 10.0, {{true, 10.5}}, 10.75, false},
        {"lease lapsed and restarted meanwhile", 10.5, {{true, 11.0}}, 11.1, false},
        {"lease ended and restarted meanwhile", 10.0, {{false, 10.05}, {true, 10.06}}, 10.1, false},
    };
    for (const Completion& c : completions) {
        SCOPED_TRACE(c.name);
        PreviewMailbox mailbox;
        mailbox.read(true, 10.0);
        const auto ticket = mailbox.reserve(c.captured);
        ASSERT_TRUE(ticket);
        for (const auto& [enabled, now] : c.readsMeanwhile)
            mailbox.read(enabled, now);

        mailbox.complete(*ticket, kFrame, c.captured, c.finished);

        // Reading at the finish time keeps the lease live and the frame well under two seconds
        // old, so only the completion decides what is served.
        EXPECT_EQ(mailbox.read(true, c.finished), c.served ? kFrame : kNoFrame);
        // A reserve 0.1 s later succeeds in every case, so even a rejected completion releases the
        // encoder.
        EXPECT_TRUE(mailbox.reserve(c.finished + 0.1)) << "every completion frees the encoder";
    }
}

TEST(PreviewMailbox, FailedEncodeKeepsThePreviousFrame) {
    PreviewMailbox mailbox;
    mailbox.read(true, 10.0);
    store(mailbox, 10.0);

    const auto ticket = mailbox.reserve(10.2);
    ASSERT_TRUE(ticket);
    // A failed encode leaves the frame stored 0.2 s earlier in place.
    mailbox.complete(*ticket, std::nullopt, 10.2, 10.3);

    EXPECT_EQ(mailbox.read(true, 10.3), kFrame);
}

TEST(PreviewMailbox, EndedLeaseServesNothingFromBeforeIt) {
    PreviewMailbox ended;
    ended.read(true, 10.0);
    store(ended, 10.0);
    // A disabled read returns "{}" and ends the lease at once.
    EXPECT_EQ(ended.read(false, 10.2), kNoFrame);
    EXPECT_FALSE(ended.reserve(10.3)) << "a disabled read ends the lease at once";
    // A fresh lease at 10.4 does not bring back the frame from the ended one, although that frame
    // is only 0.4 s old.
    EXPECT_EQ(ended.read(true, 10.4), kNoFrame);

    PreviewMailbox lapsed;
    lapsed.read(true, 10.0);
    store(lapsed, 10.0);
    // store's reserve and complete do not count as reads, so the lease from the read at 10.0 ended
    // at 11.0, and the read at 11.2 starts a new lease with nothing stored.
    EXPECT_EQ(lapsed.read(true, 11.2), kNoFrame) << "the frame is young, but its lease is over";
}

}  // namespace
}  // namespace morvi
