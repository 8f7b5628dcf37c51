#pragma once

#include <atomic>

namespace morvi {

// A cue that draws a picture of the screen waits at level 0 until the picture is ready, so that
// the blur rises with the cue instead of switching in at full strength, and so that the picture
// never holds the cue's own window. The wait is short: a picture that has not come by then lets
// the cue start with its layers alone, and fades in when it comes.

// Where the picture of the cue about to fade in stands.
enum class CuePictureStage {
    none,       // the cue takes no picture, or it could not be taken or filtered
    waiting,    // the worker has not begun to take it
    taking,     // the worker is reading the screen
    filtering,  // taken: the screen may change from now on
    ready,      // filtered, with the layers over it
};

enum class CueFadeStart {
    wait,                // hold the cue at level 0
    withPicture,         // fade in with the picture beneath the layers
    withLayers,          // fade in with the layers alone; a picture still to come fades in later
    withLayersGivingUp,  // fade in with the layers alone, and drop the picture
};

// How long a cue waits for its picture, in seconds: long enough for a quiet machine to take and
// blur a large monitor; a picture the worker has begun to take is waited for a little longer,
// since the screen must not change until it is taken.
struct CuePictureWait {
    double forPicture = 0.25;
    double forTake = 0.4;
};

// What a cue held at level 0 for `waited` seconds does now.
CueFadeStart cue_fade_start(CuePictureStage stage, double waited, const CuePictureWait& wait = {});

// How far a picture that came after its cue began to fade in has faded in over the layers at the
// frame drawn `since` seconds after it came, when the frame before showed it at `shown`: 0 to 1,
// eased, and by a few steps even when frames come far apart on a busy machine, never at once.
double cue_late_picture_share(double since, double shown);

// The hand-over between a cue and the worker taking its picture: the worker takes the picture
// only if the cue still wants it, and the cue knows when the screen may change again. Shared by
// both threads.
class CuePictureTake {
  public:
    // Worker: claims the take; false when the cue gave it up first.
    bool begin();
    // Worker: the screen has been read.
    void taken();
    // Cue: gives the picture up unless the worker has begun to take it; true when given up.
    bool giveUpUnlessBegun();
    // Cue: the picture is not wanted any more, whatever stage it is at.
    void giveUp();
    // Cue: what a cue held `waited` seconds for the picture does now, by cue_fade_start; the one
    // place a picture is given up for being late. A worker that has just begun to take it is
    // waited for instead, as the screen must not change under it.
    CueFadeStart fadeStart(double waited, const CuePictureWait& wait);
    bool givenUp() const;
    // Where the take stands, as the cue sees it (never `ready` or `none`).
    CuePictureStage stage() const;

  private:
    enum Step { kWaiting, kTaking, kTaken, kGivenUp };
    std::atomic<int> step_{kWaiting};
};

}  // namespace morvi
