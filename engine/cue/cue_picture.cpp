#include "cue/cue_picture.h"

#include <cmath>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "cue/cue_backdrop.h"

namespace morvi {
namespace {

// The steps by which a late picture fades in: the most it moves in one frame.
constexpr double kLateSteps = 8;

// A backdrop made on a worker; the UI thread reads it only once the worker has finished.
struct BackdropWork {
    std::shared_ptr<ScreenPicture> taker;
    std::shared_ptr<CuePictureTake> take;  // given up when the cue no longer wants it
    CuePictureKey picture;
    CueImageKey layers;    // the scene drawn over the picture, at the window's size
    CueImage layersImage;  // their image, or null to draw them
    double scale;
    std::uint64_t ticket;
    CueImage filtered;  // given, or made from a new picture
    CueImage backdrop;
};

// A picture short of the area asked for would leave part of the screen sharp, or misplaced.
bool fills(const CueImage& picture, const CueScreen& area) {
    return picture && cairo_image_surface_get_width(picture.get()) == area.width &&
           cairo_image_surface_get_height(picture.get()) == area.height;
}

// The colours of a blur side by side: on a machine whose every core is busy each thread gets its
// share of them, so the picture is ready sooner than on one thread. A thread that cannot be had
// leaves its part to this one.
void run_side_by_side(const std::vector<std::function<void()>>& parts) {
    std::vector<std::thread> helpers;
    std::size_t alone = 0;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        try {
            helpers.emplace_back(parts[i]);
        } catch (const std::system_error&) {
            alone = i;
            break;
        }
    }
    if (!parts.empty()) {
        parts[0]();
    }
    for (std::size_t i = alone; alone > 0 && i < parts.size(); ++i) {
        parts[i]();
    }
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

void makeBackdropOnWorker(GTask* task, BackdropWork& work) {
    if (!work.filtered) {
        if (!work.take->begin()) {
            g_task_return_boolean(task, TRUE);
            return;
        }
        // Freed as soon as it is filtered: only the filtered copy is kept.
        const CueImage picture = work.taker->take(work.picture.area);
        work.take->taken();
        if (fills(picture, work.picture.area) && !work.take->givenUp()) {
            work.filtered =
                filter_cue_picture(picture.get(), work.picture.filter, run_side_by_side);
        }
    }
    if (work.filtered && !work.take->givenUp()) {
        work.backdrop = compose_cue_backdrop(work.filtered.get(), CueScene{work.layers.recipe},
                                             work.scale, work.layersImage.get());
    }
    g_task_return_boolean(task, TRUE);
}

}  // namespace

CuePicture::CuePicture(const Clock& clock, std::shared_ptr<ScreenPicture> taker,
                       CuePictureWait wait, std::function<void()> changed)
    : clock_{clock}, taker_{std::move(taker)}, wait_{wait}, changed_{std::move(changed)} {}

CuePicture::~CuePicture() {
    if (course_.take) {
        course_.take->giveUp();
    }
    g_cancellable_cancel(alive_);
    g_object_unref(alive_);
}

void CuePicture::ask(const std::optional<CuePictureKey>& wanted, const CueImageKey& layers,
                     CueImage layersImage, double scale, bool panelVisible, bool fromRest) {
    layers_ = layers;
    layersImage_ = std::move(layersImage);
    scale_ = scale;
    // A cue still held at level 0 for its picture has shown nothing since the panel was mapped.
    const bool panelShows = panelVisible && !(course_.phase == Phase::asked || holding());
    CuePictureSource source = CuePictureSource::none;
    if (wanted) {
        source = coming() && course_.key == wanted
                     ? CuePictureSource::keepEarlier
                     : cue_picture_source(panelShows, course_.key, *wanted);
    }
    switch (source) {
        case CuePictureSource::take:
            dropFor(Phase::asked);
            course_.key = wanted;
            course_.take = std::make_shared<CuePictureTake>();
            makeBackdrop(nullptr);
            break;
        case CuePictureSource::keepEarlier:
            if (coming()) {
                // A picture still on its way is taken as this cue's when it comes; a cue rising
                // from rest keeps the earlier one's wait.
                if (!fromRest) {
                    course_.phase = Phase::late;
                } else if (course_.phase != Phase::held) {
                    course_.phase = Phase::asked;
                }
            } else if (course_.backdropLayers != layers_) {
                // The earlier backdrop shows until the one with this cue's layers arrives.
                makeBackdrop(course_.filtered);
            }
            break;
        case CuePictureSource::none:
            dropFor(Phase::none);
            break;
    }
    course_.fadeDelay = 0;
}

void CuePicture::begin() {
    const double now = clock_.monotonicSeconds();
    if (course_.phase == Phase::asked) {
        course_.phase = Phase::held;
        course_.since = now;
    }
    course_.begunAt = now;
    endHoldWhenDue();
}

bool CuePicture::frame() {
    endHoldWhenDue();
    if (course_.phase != Phase::fadingIn) {
        return false;
    }
    // Moved on by whole eighths only: each step repaints the whole window, which on a busy
    // machine holds up the X server and the compositing manager, and with them the cue's level.
    const double share =
        cue_late_picture_share(clock_.monotonicSeconds() - *course_.since, course_.share);
    const double stepped = share >= 1 ? 1.0 : std::floor(share * kLateSteps) / kLateSteps;
    if (stepped <= course_.share) {
        return false;
    }
    course_.share = stepped;
    if (course_.share >= 1) {
        course_.phase = Phase::ready;
        course_.since.reset();
    }
    return true;
}

void CuePicture::drop() {
    dropFor(Phase::none);
}

double CuePicture::hold() const {
    return holding() ? clock_.monotonicSeconds() - course_.begunAt : course_.fadeDelay;
}

CueImage CuePicture::backdrop() const {
    const bool shown = course_.phase == Phase::ready || course_.phase == Phase::fadingIn;
    return shown ? course_.backdrop : nullptr;
}

bool CuePicture::coming() const {
    return course_.phase == Phase::asked || course_.phase == Phase::held ||
           course_.phase == Phase::late;
}

void CuePicture::makeBackdrop(CueImage filtered) {
    // Only the newest backdrop counts.
    ++ticket_;
    GTask* task = g_task_new(nullptr, alive_, onBackdropMade, this);
    g_task_set_task_data(
        task,
        new BackdropWork{taker_, course_.take, *course_.key, *layers_, layersImage_, scale_,
                         ticket_, std::move(filtered), nullptr},
        [](gpointer data) { delete static_cast<BackdropWork*>(data); });
    // On a thread of its own, not in the queue of GLib's pool of workers, where it could wait
    // behind other work; the task is finished there and reports back to this thread.
    try {
        std::thread{[task] {
            makeBackdropOnWorker(task, *static_cast<BackdropWork*>(g_task_get_task_data(task)));
            g_object_unref(task);
        }}.detach();
    } catch (const std::system_error&) {
        g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
            makeBackdropOnWorker(t, *static_cast<BackdropWork*>(data));
        });
        g_object_unref(task);
    }
}

void CuePicture::onBackdropMade(GObject*, GAsyncResult* result, gpointer data) {
    GTask* task = G_TASK(result);
    GError* error = nullptr;
    // Fails only when the picture has gone, and `data` with it.
    if (!g_task_propagate_boolean(task, &error)) {
        g_clear_error(&error);
        return;
    }
    auto* self = static_cast<CuePicture*>(data);
    auto& work = *static_cast<BackdropWork*>(g_task_get_task_data(task));
    Course& course = self->course_;
    if (work.ticket != self->ticket_) {
        return;  // for a cue that has ended or been replaced
    }
    if (!work.backdrop) {
        // No picture could be taken or filtered in time: the layers stand alone.
        self->dropFor(Phase::givenUp);
        return;
    }
    course.filtered = std::move(work.filtered);
    if (!(work.layers == self->layers_)) {
        // Taken for the cue this one replaced: lay this cue's layers over it.
        self->makeBackdrop(course.filtered);
        return;
    }
    const double now = self->clock_.monotonicSeconds();
    switch (course.phase) {
        case Phase::late:
            // The cue has begun to fade in: the picture fades in over its layers.
            course.phase = Phase::fadingIn;
            course.since = now;
            course.share = 0;
            break;
        case Phase::held:
            course.fadeDelay = now - course.begunAt;
            course.since.reset();
            course.phase = Phase::ready;
            break;
        case Phase::asked:
            course.phase = Phase::ready;
            break;
        default:
            break;
    }
    course.backdrop = std::move(work.backdrop);
    course.backdropLayers = work.layers;
    self->changed_();
}

void CuePicture::dropFor(Phase phase) {
    ++ticket_;
    if (course_.take) {
        course_.take->giveUp();
    }
    const double delay =
        holding() ? clock_.monotonicSeconds() - course_.begunAt : course_.fadeDelay;
    course_ = Course{};
    course_.phase = phase;
    course_.fadeDelay = delay;
}

void CuePicture::endHoldWhenDue() {
    if (!holding()) {
        return;
    }
    const double now = clock_.monotonicSeconds();
    switch (course_.take->fadeStart(now - *course_.since, wait_)) {
        case CueFadeStart::wait:
            return;
        case CueFadeStart::withLayersGivingUp:
            dropFor(Phase::givenUp);
            return;
        case CueFadeStart::withPicture:
        case CueFadeStart::withLayers:
            course_.fadeDelay = now - course_.begunAt;
            course_.since.reset();
            course_.phase = Phase::late;
            return;
    }
}

}  // namespace morvi
