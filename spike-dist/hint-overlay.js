// The cue overlay page: paints the visual cue that the shell's cue controller asks for. The page
// does not time the fades: it prepares a cue, tells the shell when it may fade in and when the
// hold is over, and paints every level the shell streams. Sections: pure rules (tuning of a cue,
// painted values, the cue's state machine with its effects injected); the page. Without a page
// (node's test runner) only the pure rules are defined.
(() => {
  'use strict';

  // ============================================================================ Pure rules

  const STYLES = Object.freeze([
    'lavender-vignette', 'soft-focus', 'desaturate', 'ambient-glow', 'wash-focus', 'color-wash',
  ]);
  const FALLBACK_STYLE = 'lavender-vignette';
  const COMBINATION_STYLE = 'wash-focus';

  // Blur at the peak (px) when the cue carries none, and saturation at the peak, by intensity:
  // the native cue panel's numbers, so both renderers draw the same strength.
  const INTENSITY_PEAKS = Object.freeze({
    1: Object.freeze({blurPeak: 1.4, saturationFloor: 0.76}),
    2: Object.freeze({blurPeak: 2.7, saturationFloor: 0.56}),
    3: Object.freeze({blurPeak: 4.4, saturationFloor: 0.34}),
  });
  const DEFAULT_INTENSITY = 2;
  const BLUR_RANGE = [0.5, 10];
  const FADE_IN_RANGE = [150, 3000];
  const DEFAULT_FADE_IN_MS = 650;
  const REDUCED_FADE_IN_MS = 150;
  const DEFAULT_HOLD_MS = 1200;
  // Timers given a longer delay fire at once; no real hold comes near this.
  const LONGEST_HOLD_MS = 2147483647 - FADE_IN_RANGE[1];

  const clamp = (value, [low, high]) => Math.min(high, Math.max(low, value));
  const isFiniteNumber = (value) => typeof value === 'number' && Number.isFinite(value);
  const isObject = (value) => typeof value === 'object' && value !== null;

  // How one cue is drawn and how long the page holds it, from a "morvi:visual-hint" payload.
  // Unknown styles draw as the vignette; values that are not finite numbers take their defaults;
  // out-of-range values are clamped.
  class HintTuning {
    static of(payload, reducedMotion) {
      const style = STYLES.includes(payload.style) ? payload.style : FALLBACK_STYLE;
      const intensity = isFiniteNumber(payload.intensity) ? Math.round(clamp(payload.intensity, [1, 3]))
                                                          : DEFAULT_INTENSITY;
      const animation = isObject(payload.animation) ? payload.animation : {};
      const peaks = INTENSITY_PEAKS[intensity];
      let fadeInMs = DEFAULT_FADE_IN_MS;
      if (reducedMotion) {
        fadeInMs = REDUCED_FADE_IN_MS;
      } else if (isFiniteNumber(animation.fadeIn)) {
        fadeInMs = clamp(animation.fadeIn, FADE_IN_RANGE);
      }
      // No hold (absent, 0, or a value that is no length of time) means the usual hold.
      const hold = payload.preview_hold_ms;
      const holdMs = isFiniteNumber(hold) && hold > 0 ? Math.min(hold, LONGEST_HOLD_MS) : DEFAULT_HOLD_MS;
      return {
        style,
        intensity,
        combination: style === COMBINATION_STYLE,
        blurPeak: isFiniteNumber(animation.blur) ? clamp(animation.blur, BLUR_RANGE) : peaks.blurPeak,
        saturationFloor: peaks.saturationFloor,
        fadeInMs,
        holdMs,
        held: payload.held === true,
      };
    }
  }

  // The four custom properties that draw one level. The combination style raises its colour over
  // the first half of the level's range and its blur over the second; every other style moves
  // colour and filter together. The blur never falls below 1 px.
  class HintPaint {
    static level(value) {
      return typeof value === 'number' && !Number.isNaN(value) ? clamp(value, [0, 1]) : 0;
    }

    static properties(level, {combination, blurPeak, saturationFloor}) {
      const focus = combination ? Math.max(0, 2 * level - 1) : level;
      const blur = 1 + (Math.max(1, blurPeak) - 1) * focus;
      return {
        '--cue-level': String(level),
        '--cue-color': String(combination ? Math.min(1, 2 * level) : level),
        '--cue-blur-max': `${blur.toFixed(3)}px`,
        '--cue-saturation-min': (1 - (1 - saturationFloor) * level).toFixed(4),
      };
    }
  }

  // Where the current cue stands, driven by the shell's four events and the page's hold timer.
  // Every event carries a revision; older ones are ignored, so late answers and late timers of a
  // superseded cue do no harm. Effects are injected:
  //   command(name, args)  calls a shell command; may return a promise, reject or throw
  //   after(ms, callback)  starts a timer and returns its handle; cancelTimer(handle) stops it
  //   painted(callback)    calls back once the page has drawn a frame after this call
  //   restyle(style, intensity), draw(properties)  write the container's attributes and properties
  //   reducedMotion()      whether the system asks for reduced motion, read at each call
  class HintCue {
    constructor(effects) {
      this.effects = effects;
      this.revision = 0;
      this.state = 'idle';
      this.holdTimer = null;
      this.level = 0;
      this.look = {combination: false, blurPeak: INTENSITY_PEAKS[2].blurPeak,
                   saturationFloor: INTENSITY_PEAKS[2].saturationFloor};
    }

    // "morvi:visual-hint": takes a newer cue and tells the shell that it may fade in. The level is
    // kept, so a cue arriving while the previous one fades out continues from where that was.
    show(payload) {
      if (!isObject(payload) || !Number.isSafeInteger(payload.revision) ||
          payload.revision <= this.revision) {
        return;
      }
      const revision = payload.revision;
      this.stopHoldTimer();
      this.revision = revision;
      const reducedMotion = this.reducedMotion();
      const tuning = HintTuning.of(payload, reducedMotion);
      this.look = {combination: tuning.combination, blurPeak: tuning.blurPeak,
                   saturationFloor: tuning.saturationFloor};
      this.effects.restyle(tuning.style, tuning.intensity);
      this.state = 'entering';
      this.paint(this.level);
      this.send('ready_visual_hint', {revision, reducedMotion}).then(() => {
        if (this.revision !== revision || this.state !== 'entering') {
          return;
        }
        this.state = 'held';
        this.send('trace_visual_hint', {revision, stage: 'held'});
        // The shell keeps a window shown again transparent until the page has drawn this cue in
        // it, held or not. The hold counts from that first frame too: on a busy machine it may
        // come long after the answer, and a hold timed from the answer would end before anything
        // of the cue was on the screen.
        this.effects.painted(() => {
          if (this.revision !== revision || this.state !== 'held') {
            return;
          }
          this.send('trace_visual_hint', {revision, stage: 'painted'});
          if (!tuning.held) {
            this.holdTimer = this.effects.after(tuning.fadeInMs + tuning.holdMs,
                                                () => this.release(revision));
          }
        });
      });
    }

    // "morvi:hint-level": paints the level of the current cue's fade.
    setLevel(payload) {
      if (isObject(payload) && payload.revision === this.revision && this.state !== 'idle') {
        this.paint(payload.level);
      }
    }

    // The end of the hold: tells the shell that it may fade out, once per cue.
    release(revision) {
      if (!Number.isSafeInteger(revision) || revision < this.revision) {
        return;
      }
      if (this.state === 'idle') {
        this.revision = revision;
        return;
      }
      if (revision === this.revision && this.state === 'releasing') {
        return;
      }
      this.revision = revision;
      this.state = 'releasing';
      this.stopHoldTimer();
      const reducedMotion = this.reducedMotion();
      this.send('trace_visual_hint', {revision, stage: 'release'});
      this.send('complete_visual_hint', {revision, reducedMotion});
    }

    // "morvi:hint-cancel": ends every cue up to this revision at once.
    cancel(revision) {
      if (!Number.isSafeInteger(revision) || revision < this.revision) {
        return;
      }
      this.revision = revision;
      this.stopHoldTimer();
      this.state = 'idle';
      this.paint(0);
    }

    // "morvi:hint-reset": the shell hid the window after this cue's fade-out. A cue that is still
    // entering or held is not the one the reset is about.
    reset(revision) {
      if (revision !== this.revision || !Number.isSafeInteger(revision) ||
          (this.state !== 'releasing' && this.state !== 'idle')) {
        return;
      }
      this.stopHoldTimer();
      this.state = 'idle';
      this.paint(0);
    }

    paint(value) {
      this.level = HintPaint.level(value);
      this.effects.draw(HintPaint.properties(this.level, this.look));
    }

    stopHoldTimer() {
      if (this.holdTimer !== null) {
        this.effects.cancelTimer(this.holdTimer);
        this.holdTimer = null;
      }
    }

    reducedMotion() {
      return this.effects.reducedMotion() === true;
    }

    // A command whose failure the page ignores: the returned promise always fulfils, when the
    // shell has answered or refused.
    send(name, args) {
      try {
        return Promise.resolve(this.effects.command(name, args)).then(() => undefined, () => undefined);
      } catch {
        return Promise.resolve();
      }
    }
  }

  globalThis.HintTuning = HintTuning;
  globalThis.HintPaint = HintPaint;
  globalThis.HintCue = HintCue;
  if (typeof document === 'undefined') {
    return;
  }

  // ============================================================================ The page

  const LISTEN_RETRY_MS = 50;
  const LISTEN_RETRIES = 40;

  const container = document.getElementById('hintOverlay');
  const reducedMotionQuery = window.matchMedia('(prefers-reduced-motion: reduce)');

  const cue = new HintCue({
    command(name, args) {
      const bridge = window.__MORVI__;
      return bridge && typeof bridge.invoke === 'function' ? bridge.invoke(name, args) : null;
    },
    after: (ms, callback) => window.setTimeout(callback, ms),
    cancelTimer: (handle) => window.clearTimeout(handle),
    // The second frame begins once the first, the one asked for now, has been drawn.
    painted: (callback) => window.requestAnimationFrame(() => window.requestAnimationFrame(callback)),
    restyle(style, intensity) {
      container.dataset.style = style;
      container.dataset.intensity = String(intensity);
    },
    draw(properties) {
      for (const [name, value] of Object.entries(properties)) {
        container.style.setProperty(name, value);
      }
    },
    reducedMotion: () => reducedMotionQuery.matches,
  });

  // The shell's page global may arrive after this script runs; without it the page stays idle.
  function connect(retriesLeft) {
    const bridge = window.__MORVI__;
    if (!bridge || typeof bridge.listen !== 'function') {
      if (retriesLeft > 0) {
        window.setTimeout(() => connect(retriesLeft - 1), LISTEN_RETRY_MS);
      }
      return;
    }
    const handlers = {
      'morvi:visual-hint': (payload) => cue.show(payload),
      'morvi:hint-level': (payload) => cue.setLevel(payload),
      'morvi:hint-cancel': (revision) => cue.cancel(revision),
      'morvi:hint-reset': (revision) => cue.reset(revision),
    };
    for (const [event, handler] of Object.entries(handlers)) {
      try {
        Promise.resolve(bridge.listen(event, handler)).catch(() => undefined);
      } catch {
        // An event that cannot be listened to is one the page never receives.
      }
    }
  }

  cue.paint(0);
  window.__morviHintOverlay = {show: (payload) => cue.show(payload), styles: [...STYLES]};
  connect(LISTEN_RETRIES);
})();
