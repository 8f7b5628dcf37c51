#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "cue/cue_image.h"
#include "cue/cue_picture_wait.h"
#include "cue/cue_way.h"
#include "cue/screen_picture.h"
#include "scheduling/clock.h"

namespace morvi {

// The still picture of the screen beneath a cue's layers, from the moment the cue asks for it to
// the moment it goes: taken and filtered on a worker, handed over to the UI thread, laid beneath
// the layers. A cue rising from rest is held at level 0 until its picture is ready or the short
// wait for it is over; a picture that comes after its cue began fades in over the layers. All
// calls come from the UI thread.
class CuePicture {
  public:
    // Where the picture stands: the one place that says it.
    enum class Phase {
        none,      // the cue takes none
        asked,     // a worker takes and filters it; the cue's fade has not been asked for yet
        held,      // the same, the cue held at level 0 for it since `Course::since`
        late,      // the same, the cue fading without it: it fades in over the layers when it comes
        fadingIn,  // came late, fading in over the layers since `Course::since`
        ready,     // beneath the layers
        givenUp,   // could not be had in time, or at all: the layers stand alone
    };

    // `changed` is called, on the UI thread, whenever what is drawn beneath the layers changes,
    // or the cue's hold ends.
    CuePicture(const Clock& clock, std::shared_ptr<ScreenPicture> taker, CuePictureWait wait,
               std::function<void()> changed);
    ~CuePicture();
    CuePicture(const CuePicture&) = delete;
    CuePicture& operator=(const CuePicture&) = delete;

    // A cue about to show wants `wanted` (none: it takes no picture) beneath `layers`, drawn at
    // `scale` device pixels a screen unit. `panelVisible`: the panel is mapped, though maybe at
    // level 0 still for the cue it replaces, which shows nothing; a new picture is taken only
    // while nothing shows. `fromRest`: the cue rises from level 0.
    // `layersImage`: the layers' image, where it is drawn already (else the worker draws them).
    void ask(const std::optional<CuePictureKey>& wanted, const CueImageKey& layers,
             CueImage layersImage, double scale, bool panelVisible, bool fromRest);
    // The cue's fade is asked for: one rising from rest waits for a picture still to come.
    void begin();
    // At each frame: ends a hold that is due and moves a late picture further in. True when the
    // window must be drawn again.
    bool frame();
    // Forgets the picture (the cue has ended, or it no longer fits); one still being made is
    // dropped when it arrives, and its worker stops where it can. A hold ends with it.
    void drop();

    Phase phase() const { return course_.phase; }
    // Whether the cue is held at level 0.
    bool holding() const { return course_.phase == Phase::held; }
    // How much later than asked the cue's fade began.
    double fadeDelay() const { return course_.fadeDelay; }
    // How long the cue has been held so far, or was held once its fade began.
    double hold() const;
    // The filtered picture with the layers over it; null while there is none to draw.
    CueImage backdrop() const;
    // How far the backdrop has faded in over the layers alone: 0 to 1.
    double share() const { return course_.share; }

  private:
    // Everything the picture's course holds, in one place.
    struct Course {
        Phase phase = Phase::none;
        std::optional<CuePictureKey> key;      // what is pictured, while taking or ready
        std::shared_ptr<CuePictureTake> take;  // the worker's hand-over, while taking or ready
        std::optional<double> since;           // held, or fadingIn: since when
        // Held: when this cue's fade was asked for; it may keep the wait of the cue it replaced.
        double begunAt = 0;
        double fadeDelay = 0;                       // how much later than asked the fade began
        double share = 1;                           // how far the backdrop has faded in
        CueImage filtered;                          // the picture, filtered
        CueImage backdrop;                          // the filtered picture with the layers over it
        std::optional<CueImageKey> backdropLayers;  // the layers in `backdrop`
    };

    static void onBackdropMade(GObject* source, GAsyncResult* result, gpointer self);

    bool coming() const;
    // Makes the backdrop on a worker: from a new picture when `filtered` is null, else from it.
    void makeBackdrop(CueImage filtered);
    // Forgets the picture for `phase`; a hold ends with it.
    void dropFor(Phase phase);
    // Lets a held cue begin its fade, once the picture is ready or the wait for it is over.
    void endHoldWhenDue();

    const Clock& clock_;
    std::shared_ptr<ScreenPicture> taker_;
    CuePictureWait wait_;
    std::function<void()> changed_;
    Course course_;
    std::optional<CueImageKey> layers_;  // the shown cue's layers
    CueImage layersImage_;               // their image, or null
    double scale_ = 1;
    std::uint64_t ticket_ = 0;  // a backdrop arriving with another one is dropped
    // Cancelled when the picture goes, so that a backdrop finished later finds nothing to touch.
    GCancellable* alive_ = g_cancellable_new();
};

}  // namespace morvi
