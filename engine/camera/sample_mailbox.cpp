/*
 * Capture threads call put, drop or fail under mutex_. Only the first of these since the last
 * delivery posts deliver to the delegate's queue; later ones just update the pending state.
 * deliver takes everything out under the lock, then calls the delegate without it: dropped once
 * per counted drop, then the sample, then the error.
 */
#include "camera/sample_mailbox.h"

namespace morvi {

// The constructor is private and shared ownership is required, because postLocked uses
// shared_from_this.
std::shared_ptr<SampleMailbox> SampleMailbox::create(CaptureDelegate delegate) {
    return std::shared_ptr<SampleMailbox>{new SampleMailbox{std::move(delegate)}};
}

void SampleMailbox::put(CaptureSample sample) {
    std::lock_guard lock{mutex_};
    if (closed_)
        return;
    // Example: put A, then put B before delivery, gives drops_ 1 and only B delivered.
    if (newest_)
        ++drops_;
    newest_ = std::move(sample);
    postLocked();
}

void SampleMailbox::drop() {
    std::lock_guard lock{mutex_};
    if (closed_)
        return;
    ++drops_;
    postLocked();
}

void SampleMailbox::fail(std::optional<CameraError> error) {
    std::lock_guard lock{mutex_};
    if (closed_)
        return;
    failure_ = std::move(error);
    postLocked();
}

void SampleMailbox::close() {
    std::lock_guard lock{mutex_};
    closed_ = true;
    newest_.reset();
    failure_.reset();
    drops_ = 0;
}

void SampleMailbox::postLocked() {
    if (posted_)
        return;
    posted_ = true;
    // The posted task holds a shared_ptr, so the mailbox lives until it runs.
    delegate_.queue->async([self = shared_from_this()] { self->deliver(); });
}

void SampleMailbox::deliver() {
    std::optional<CaptureSample> sample;
    std::size_t drops = 0;
    // The outer optional tells whether fail was called; the inner one may hold no error.
    std::optional<std::optional<CameraError>> failure;
    {
        std::lock_guard lock{mutex_};
        posted_ = false;
        // posted_ is cleared even when closed, but nothing is delivered.
        if (closed_)
            return;
        sample.swap(newest_);
        failure.swap(failure_);
        drops = drops_;
        drops_ = 0;
    }
    for (std::size_t i = 0; i < drops; ++i) {
        if (delegate_.dropped)
            delegate_.dropped();
    }
    if (sample && delegate_.sample)
        delegate_.sample(*sample);
    if (failure && delegate_.runtimeError)
        delegate_.runtimeError(*failure);
}

}  // namespace morvi
