// The main page: its state, boot, snapshot polling, status presentation, tabs, language and
// shortcuts. Sections, in order: pure rules; page state; shell access; preferences; status and
// rendering; each view (focus, introduction, review, settings, preview, developer) with its own
// render and labelling functions; language; tabs and control events; boot. Without a page (node's
// test runner) only the pure rules are defined.
(() => {
  'use strict';

  // ============================================================================ Pure rules

  // One formatter per kind, page language and options, made at its first use and kept: each one
  // holds a good deal of ICU's memory that the script engine's collector does not count, so
  // formatters made afresh at every snapshot piled up in the web process, megabytes a minute.
  const formatters = new Map();
  function formatter(Kind, locale, options) {
    const key = `${Kind.name} ${locale} ${JSON.stringify(options)}`;
    if (!formatters.has(key)) {
      formatters.set(key, new Kind(locale, options));
    }
    return formatters.get(key);
  }

  // Which copy keys show a detection status.
  class MacStatus {
    // The chip, title, text and primary action of a `NativeStatus`.
    static row(status, hintActive) {
      const row = (chip, title, text, action) => ({chip, title, text, action});
      switch (status) {
        case 2:
          return hintActive === true ? row('active', 'cueTitle', 'cueText', 'pause')
                                     : row('active', 'activeTitle', 'activeText', 'pause');
        case 12:
          return row('uncertain', 'uncertain', 'trackingText', 'pause');
        case 13:
          return row('uncertain', 'uncertain', 'handTrackingText', 'pause');
        case 14:
          return row('attention', 'analysisWaitingTitle', 'analysisWaitingText', 'pause');
        case 3:
          return row('paused', 'pausedTitle', 'pausedText', 'resume');
        // These always show the start-up view, which replaces the row.
        case 1:
        case 9:
        case 11:
          return row('waiting', 'cameraStartingTitle', 'cameraStartingText', 'starting');
        case 4:
          return row('attention', 'deniedTitle', 'deniedText', 'retry');
        case 5:
        case 10:
          return row('attention', 'unavailableTitle', 'unavailableText', 'retry');
        case 6:
          return row('attention', 'errorTitle', 'errorText', 'retry');
        case 8:
          return row('paused', 'sleepTitle', 'sleepText', 'start');
        default:
          return row('ready', 'readyTitle', 'readyText', 'start');
      }
    }

    // The start-up view for `page` {ready, failed, startingCamera, status, startupStage,
    // loadingSince, now}: {view: {title, text} or null, loadingSince}.
    static startupView(page) {
      let view = null;
      if (!page.ready && !page.failed) {
        view = {title: 'appStartingTitle', text: 'appStartingText'};
      } else if (page.status === 11) {
        view = {title: 'cameraChoiceTitle', text: 'chooseText'};
      } else if (page.status === 9 && page.startupStage === 3) {
        view = {title: 'analysisStartingTitle', text: 'analysisStartingText'};
      } else if (page.startingCamera || page.status === 1 || page.status === 9) {
        view = {title: 'cameraStartingTitle', text: 'cameraStartingText'};
      }
      if (view === null) {
        return {view, loadingSince: null};
      }
      const loadingSince = page.loadingSince ?? page.now;
      if (page.now - loadingSince > 12000 && page.status !== 11) {
        view.text = 'startupSlowText';
      }
      return {view, loadingSince};
    }

    // What the page shows: the row, replaced by the start-up view or by the failed boot, with the
    // face-mode texts last.
    static present(row, startup, bootFailed, faceMode) {
      let shown = row;
      if (startup !== null) {
        shown = {chip: 'waiting', title: startup.title, text: startup.text, action: 'starting'};
      } else if (bootFailed) {
        shown = {...row, chip: 'attention', title: 'startupFailedTitle', text: 'connectionError'};
      }
      if (faceMode) {
        const faceText = {readyText: 'faceReadyText', trackingText: 'faceTrackingText'};
        shown = {...shown, text: faceText[shown.text] ?? shown.text};
      }
      return shown;
    }

    // The breathing ring's state: "paused", "uncertain", "active" or "idle".
    static ring(chip, status) {
      if (chip === 'paused') {
        return 'paused';
      }
      if (status === 12 || status === 13) {
        return 'uncertain';
      }
      return status === 2 || status === 14 ? 'active' : 'idle';
    }
  }

  class MacFocus {
    // The paused title, with the snooze's end as a clock time in the page language while it lies
    // ahead of `now` (both Unix ms).
    static pauseTitle(copy, snoozeUntil, now, locale) {
      const end = new Date(Number.isFinite(snoozeUntil) ? snoozeUntil : NaN);
      // The end's local clock time as a UTC time, formatted in UTC: one formatter then serves
      // whatever time zone the system has by now.
      const local = new Date(end.getTime() - end.getTimezoneOffset() * 60000);
      if (Number.isNaN(local.getTime()) || !(snoozeUntil > now)) {
        return copy.pausedTitle;
      }
      const clock = formatter(Intl.DateTimeFormat, locale === 'en' ? 'en-US' : 'de-DE',
                              {hour: '2-digit', minute: '2-digit', timeZone: 'UTC'});
      // Newer ICU puts a narrow no-break space before AM and PM; the page's texts use plain ones.
      const time = clock.format(local).replace(/[\u202f\u00a0]/g, ' ');
      return copy.pausedUntil.replace('{time}', time);
    }

    // A pause can be chosen only once booted, with no action running, while detection runs.
    static canChoosePause(status, busy, ready) {
      return ready && !busy && [2, 12, 13, 14].includes(status);
    }

    // What a key does to the pause menu, pressed on its button (`at` -1) or on its item `at`,
    // while the menu of `count` items is `open`: {open, focus}, where `focus` is the item to focus,
    // -1 for the button, or null to leave the focus where it is; null when the key is the
    // browser's (Tab onwards leaves, and the focus leaving closes the menu; an item's Enter and
    // Space are its click).
    static menuKey(key, shift, at, open, count) {
      const last = count - 1;
      if (at < 0) {
        if (key === 'ArrowDown' || (!open && (key === 'Enter' || key === ' '))) {
          return {open: true, focus: 0};
        }
        if (key === 'ArrowUp') {
          return {open: true, focus: last};
        }
        if (open && (key === 'Enter' || key === ' ' || key === 'Escape')) {
          return {open: false, focus: null};
        }
        return null;
      }
      const moves = {
        ArrowDown: at === last ? 0 : at + 1,
        ArrowUp: at === 0 ? last : at - 1,
        Home: 0,
        End: last,
      };
      if (Object.hasOwn(moves, key)) {
        return {open: true, focus: moves[key]};
      }
      if (key === 'Escape' || (key === 'Tab' && shift)) {
        return {open: false, focus: -1};
      }
      return null;
    }

    // The settings view's note on what is detected and how soon a cue follows.
    static detectionNote(copy, mode, speedNote) {
      return `${mode === 'face' ? copy.faceAreaLine : copy.mouthAreaLine} ${speedNote}`;
    }
  }

  // The page's own settings: what a stored object may hold, how older stores carry over, and
  // which shell commands a change needs.
  class MacPreferences {
    // The sixteen keys in their stored order, with their defaults.
    static defaults() {
      return {
        visual: true,
        style: 'soft-focus',
        intensity: 2,
        speed: 1,
        developer: false,
        nativeCue: true,
        customBlur: false,
        blur: 4,
        fadeIn: 800,
        fadeOut: 800,
        customDelay: false,
        delay: 1.2,
        sensitivity: 'native_medium',
        detail: false,
        fallback: true,
        logging: false,
      };
    }

    // The values that the developer view tunes and resets.
    static developerDefaults() {
      const {nativeCue, customBlur, blur, fadeIn, fadeOut, customDelay, delay, sensitivity, detail,
             fallback, logging} = MacPreferences.defaults();
      return {nativeCue, customBlur, blur, fadeIn, fadeOut, customDelay, delay, sensitivity, detail,
              fallback, logging};
    }

    // The strength's own blur in px, used unless the user set one.
    static blurForIntensity(intensity) {
      return {1: 1.4, 2: 2.7, 3: 4}[intensity];
    }

    // The cue style, strength and animation that every cue command carries.
    static config(value) {
      return {
        style: value.style,
        intensity: value.intensity,
        animation: {
          blur: value.customBlur ? value.blur : MacPreferences.blurForIntensity(value.intensity),
          fadeIn: value.fadeIn,
          fadeOut: value.fadeOut,
        },
      };
    }

    // The commands for the keys in which `next` differs from `previous` (all seven without one),
    // in the order the shell expects them: [[command, args], ...].
    static commands(next, previous) {
      const table = [
        [['visual'], () => ['alpha_hint_enabled', {enabled: next.visual}]],
        [['speed', 'customDelay', 'delay'],
         () => ['native_reaction_speed',
                {speed: next.speed, customDelay: next.customDelay ? next.delay : 0}]],
        [['sensitivity'], () => ['native_control', {action: next.sensitivity}]],
        [['detail', 'fallback'],
         () => ['native_quality', {detail: next.detail, fallback: next.fallback}]],
        [['nativeCue'], () => ['alpha_hint_renderer', {native: next.nativeCue}]],
        [['style', 'intensity', 'blur', 'customBlur', 'fadeIn', 'fadeOut'],
         () => ['alpha_hint_style', MacPreferences.config(next)]],
        [['logging'], () => ['alpha_logging', {enabled: next.logging}]],
      ];
      return table
          .filter(([keys]) => !previous || keys.some((key) => next[key] !== previous[key]))
          .map(([, command]) => command());
    }

    // A stored text is an object only when it parses to a JSON object that is not an array.
    static storedObject(text) {
      try {
        const value = JSON.parse(text);
        return typeof value === 'object' && value !== null && !Array.isArray(value) ? value : null;
      } catch {
        return null;
      }
    }

    // The preferences at load from the page's storage, `read(key, fallback)`: stored values of
    // the right type, older stores carried over, everything out of range repaired or clamped.
    // Returns {prefs, speedMigrationPending}.
    static load(read) {
      const styles = ['soft-focus', 'ambient-glow', 'color-wash'];
      const legacyStyle = read('morvi.alpha.hint-style.v1', '');
      const defaults = MacPreferences.defaults();
      if (styles.includes(legacyStyle)) {
        defaults.style = legacyStyle;
      }
      defaults.intensity = Number(read('morvi.alpha.hint-intensity.v1', '2'));

      const current = MacPreferences.storedObject(read('morvi.settings.v3', ''));
      const previous = MacPreferences.storedObject(read('morvi.settings.v2', ''));
      const stored = current ?? previous ?? {};
      const finite = (value) => typeof value === 'number' && Number.isFinite(value);
      const prefs = {};
      for (const [key, fallback] of Object.entries(defaults)) {
        const value = stored[key];
        const usable = typeof value === typeof fallback &&
                       (typeof value !== 'number' || Number.isFinite(value));
        prefs[key] = usable ? value : fallback;
      }
      if (!styles.includes(prefs.style)) {
        prefs.style = 'soft-focus';
      }
      if (![1, 2, 3].includes(prefs.intensity)) {
        prefs.intensity = 2;
      }

      // Older releases counted speeds in half the time: each old choice keeps its duration.
      const speedMigrationPending = read('morvi.reaction-speed.migrated.v2', '') !== '1';
      if (speedMigrationPending) {
        const has = (object, key) => object !== null && Object.hasOwn(object, key);
        const speedOwner = has(current, 'speed') ? current
                           : current === null && has(previous, 'speed') ? previous : null;
        if (speedOwner !== null) {
          const old = speedOwner.speed;
          prefs.speed = old === 2 ? 1 : old === 0 || old === 1 ? 0 : 1;
        }
      }
      if (![0, 1, 2].includes(prefs.speed)) {
        prefs.speed = 1;
      }
      if (!['native_less', 'native_medium', 'native_more'].includes(prefs.sensitivity)) {
        prefs.sensitivity = 'native_medium';
      }

      // Until a current object is stored, renderer and timing come from the older stores.
      if (current === null) {
        const animation =
            MacPreferences.storedObject(read('morvi.alpha.blur-animation.v1', '')) ?? {};
        prefs.nativeCue = true;
        for (const [key, olderDefault] of [['fadeIn', 650], ['fadeOut', 450]]) {
          if (!(finite(previous?.[key]) && previous[key] !== olderDefault)) {
            prefs[key] = finite(animation[key]) ? animation[key] : 800;
          }
        }
        if (previous?.customBlur !== true) {
          const legacyBlur = finite(animation.blur) ? animation.blur : null;
          prefs.blur = legacyBlur ?? 4;
          prefs.customBlur =
              legacyBlur !== null && legacyBlur !== MacPreferences.blurForIntensity(prefs.intensity);
        }
      }

      const clamp = (value, low, high) => Math.min(high, Math.max(low, value));
      prefs.blur = clamp(prefs.blur, 1.1, 10);
      prefs.fadeIn = clamp(prefs.fadeIn, 150, 3000);
      prefs.fadeOut = clamp(prefs.fadeOut, 150, 3000);
      prefs.delay = clamp(prefs.delay, 0.5, 5);
      return {prefs, speedMigrationPending};
    }
  }

  // The introduction's screens: which one shows for a step, a camera authorization and a status.
  class MacOnboarding {
    // Where the settings link points; a click never follows it but asks the shell to open the
    // desktop's camera privacy settings.
    static settingsURL = 'x-apple.systempreferences:com.apple.preference.security?Privacy_Camera';

    static faceSeen(status) {
      return status === 2 || status === 13;
    }

    static cameraRunning(status) {
      return [1, 2, 9, 11, 12, 13, 14].includes(status);
    }

    // Detection has ended rather than not started yet: status 0 while the snapshot says it is off.
    static stopped(status, enabled) {
      return status === 0 && enabled === false;
    }

    // "denied", "allowed" or "ask".
    static permissionMode(authorization, status) {
      if (status === 4 || authorization === 2) {
        return 'denied';
      }
      return authorization === 1 ? 'allowed' : 'ask';
    }

    // The check's line while no face is seen yet. Stopped with detection off (`enabled` false:
    // the camera choice was cancelled or found no camera) is no start in progress: the camera is
    // unavailable until the user tries again.
    static signalKey(status, enabled) {
      if (MacOnboarding.stopped(status, enabled)) {
        return 'unavailableText';
      }
      switch (status) {
        case 12:
          return 'lightHint';
        case 5:
        case 10:
          return 'unavailableText';
        case 6:
          return 'errorText';
        case 14:
          return 'waitingFace';
        default:
          return 'waitingText';
      }
    }

    // One screen: {kind, step (0–2, as the progress shows it), title (a key, or for the welcome
    // the keys before, emphasised and after), text, points, icon, link, skip {label, action},
    // signal, primary {label, action} or null, face}. Step 0 welcome, 1 permission, 2 check;
    // `enabled` is the snapshot's; `present` false while the shell finds no camera at all.
    static view(step, authorization, status, enabled, present) {
      const screen = (kind, shownStep, title, text, parts) => ({
        kind,
        step: shownStep,
        title,
        text,
        points: false,
        icon: false,
        link: false,
        skip: null,
        signal: null,
        primary: null,
        face: false,
        ...parts,
      });
      const later = {label: 'later', action: 'later'};
      const permission = () => {
        switch (MacOnboarding.permissionMode(authorization, status)) {
          case 'denied':
            return screen('denied', 1, 'allowTitle', 'deniedExplain', {
              icon: true,
              link: true,
              skip: later,
              primary: {label: 'tryAgain', action: 'retry'},
            });
          case 'allowed':
            // Allowed, but there is nothing to allow yet: the user may still go on, to the
            // camera choice.
            if (present === false) {
              return screen('missing', 1, 'unavailableTitle', 'unavailableText', {
                points: true,
                icon: true,
                skip: later,
                primary: {label: 'next', action: 'confirm'},
              });
            }
            return screen('allowed', 1, 'allowedTitle', 'allowedText', {
              points: true,
              icon: true,
              skip: later,
              primary: {label: 'next', action: 'confirm'},
            });
          default:
            return screen('ask', 1, 'allowTitle', null, {
              points: true,
              icon: true,
              skip: later,
              primary: {label: 'allowCamera', action: 'allow'},
            });
        }
      };
      if (step === 1) {
        return permission();
      }
      if (step === 2) {
        // A camera denied during the check sends the user back to the permission's advice.
        if (status === 4) {
          return permission();
        }
        const finish = {label: 'skip', action: 'finish'};
        if (MacOnboarding.faceSeen(status)) {
          return screen('check', 2, 'attentiveTitle', 'attentiveText', {
            skip: finish,
            primary: {label: 'letsGo', action: 'finish'},
            face: true,
          });
        }
        const retry = [5, 6, 10].includes(status) || MacOnboarding.stopped(status, enabled)
                          ? {label: 'tryAgain', action: 'retry'}
                          : null;
        return screen('check', 2, 'checkTitle', 'checkText', {
          skip: finish,
          signal: MacOnboarding.signalKey(status, enabled),
          primary: retry,
        });
      }
      return screen('intro', 0, ['welcomeBefore', 'welcomeEm', 'welcomeRest'], 'introSentence', {
        skip: {label: 'skip', action: 'next'},
        primary: {label: 'next', action: 'next'},
      });
    }

    // What makes a screen new to its user, who gets the keyboard focus on its primary action
    // then: its step, its kind and what its primary action does. A changed signal line or text
    // is the same screen telling more.
    static screenKey(view) {
      return `${view.step} ${view.kind} ${view.primary?.action ?? ''}`;
    }
  }

  // A span of seconds as whole hours and minutes, the same in both languages: "0 min", "1 h",
  // "1 h 59 min". What is not a count of seconds reads as none.
  function duration(seconds) {
    const total = Number.isFinite(seconds) && seconds > 0 ? seconds : 0;
    const hours = Math.floor(total / 3600);
    const minutes = Math.floor((total - hours * 3600) / 60);
    if (hours === 0) {
      return `${minutes} min`;
    }
    return minutes === 0 ? `${hours} h` : `${hours} h ${minutes} min`;
  }

  // The review's rules over the engine's daily statistics (`ReviewPayload`).
  class MacReview {
    // Every day with a record, and today even without one, newest first. Day keys are
    // "yyyy-MM-dd", so their text order is their date order.
    static days(data) {
      return [...new Set([data.today, ...Object.keys(data.days)])].sort().reverse();
    }

    // The day's line: how long detection was reliable and how many moments it found, one moment
    // in the singular.
    static summary(copy, day, durationText) {
      const moments = Number.isFinite(day?.moments) ? day.moments : 0;
      if (!(day?.observedSeconds > 0 || moments > 0)) {
        return copy.noReview;
      }
      const lead = moments === 1 ? copy.reviewLeadOne : copy.reviewLead;
      return lead.replace('{time}', durationText).replace('{count}', String(moments));
    }

    // "Heute", or the day's date without a year ("1. März", "March 1"). The date is taken and
    // formatted at noon of that day in UTC, which no time zone or daylight-saving change moves
    // into another day, and one formatter serves every zone; a key that is no date shows as it is.
    static label(copy, day, today, locale) {
      if (day === today) {
        return copy.today;
      }
      const parts = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(day));
      if (parts === null) {
        return String(day);
      }
      const [year, month, date] = parts.slice(1).map(Number);
      const noon = new Date(Date.UTC(2000, 0, 1, 12));
      noon.setUTCFullYear(year, month - 1, date);
      if (noon.getUTCMonth() !== month - 1 || noon.getUTCDate() !== date) {
        return String(day);
      }
      return formatter(Intl.DateTimeFormat, locale === 'en' ? 'en-US' : 'de-DE',
                       {day: 'numeric', month: 'long', timeZone: 'UTC'})
          .format(noon);
    }

    // The sentence on the busiest hours: the single busiest hour, or the span from the first to
    // the last of several equally busy ones; a day of one moment tells its hour in the singular;
    // empty on a day without moments.
    static insight(copy, hourly) {
      const counts = hourly.map((count) => (Number.isFinite(count) ? count : 0));
      const peak = Math.max(0, ...counts);
      if (peak <= 0) {
        return '';
      }
      const peaks = counts.flatMap((count, hour) => (count === peak ? [hour] : []));
      const total = counts.reduce((sum, count) => sum + Math.max(0, count), 0);
      let text = peaks.length === 1 ? copy.insightPeak : copy.insightSpan;
      if (total === 1) {
        text = copy.insightOne;
      }
      return text.replace('{from}', String(peaks[0])).replace('{to}', String(peaks.at(-1) + 1));
    }

    // An hour's tip: "09–10 Uhr · 3 Momente".
    static hourTip(copy, hour, count) {
      const moments = (count === 1 ? copy.momentOne : copy.momentMany).replace('{count}',
                                                                             String(count));
      const twoDigits = (value) => String(value).padStart(2, '0');
      return copy.hourTip.replace('{from}', twoDigits(hour))
          .replace('{to}', twoDigits(hour + 1))
          .replace('{count}', moments);
    }
  }

  // The live camera preview: where it may show, which elements show it, how the picture fits its
  // box and how the overlay of what the engine measured is drawn over it.
  class MacPreview {
    // "settings" while a visible page shows the settings tab with the preview switched on and no
    // introduction pending; otherwise null. The settings view is the preview's only surface.
    static surface(onboardingVisible, tab, settingsOn, pageVisible) {
      return pageVisible && !onboardingVisible && tab === 'settings' && settingsOn ? 'settings'
                                                                                 : null;
    }

    // The ids of the elements that show a surface's preview.
    static binding(surface) {
      if (surface !== 'settings') {
        return null;
      }
      return {frame: 'cameraFrame', image: 'cameraImage', overlay: 'cameraLandmarks',
              message: 'cameraPreviewMessage'};
    }

    // Sizes the frame element so that a picture of `frame.width` × `frame.height` shows whole and
    // as large as the inner box of `box` allows; the box centres it.
    static fit(frameEl, frame, box) {
      const style = box.ownerDocument.defaultView.getComputedStyle(box);
      const innerWidth =
          box.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      const innerHeight =
          box.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
      const scale = Math.min(innerWidth / frame.width, innerHeight / frame.height);
      frameEl.style.width = `${Math.floor(frame.width * scale)}px`;
      frameEl.style.height = `${Math.floor(frame.height * scale)}px`;
    }

    // Draws a preview frame's overlay into `svg` (view box 0 0 1000 1000, stretched over the
    // picture): finger chains with their joints, then the mouth with its centre and the dashed
    // fingertip distances, or in face mode the face region with the measured and the near points.
    // Points are normalised with the origin at the bottom left; malformed ones are left out.
    static draw(svg, frame) {
      const isPoint = (point) =>
          Array.isArray(point) && Number.isFinite(point[0]) && Number.isFinite(point[1]);
      const points = (list) => (Array.isArray(list) ? list.filter(isPoint) : []);
      const x = (point) => point[0] * 1000;
      const y = (point) => (1 - point[1]) * 1000;
      const path = (list) => list.map((point) => `${x(point)},${y(point)}`).join(' ');
      const add = (name, attributes) => {
        const element = svg.ownerDocument.createElementNS('http://www.w3.org/2000/svg', name);
        for (const [key, value] of Object.entries(attributes)) {
          element.setAttribute(key, String(value));
        }
        svg.append(element);
      };
      const circle = (point, r, className) => {
        add('circle', {cx: x(point), cy: y(point), r, ...(className ? {class: className} : {})});
      };

      svg.replaceChildren();
      for (const chain of Array.isArray(frame.chains) ? frame.chains : []) {
        const joints = points(chain);
        if (joints.length > 0) {
          add('polyline', {points: path(joints)});
          joints.forEach((joint) => circle(joint, 5));
        }
      }
      const mouth = points(frame.mouth);
      if (frame.mode !== 'face' && mouth.length > 0) {
        add('polyline', {points: path([...mouth, mouth[0]])});
        if (isPoint(frame.center)) {
          circle(frame.center, 7);
          for (const tip of points(frame.tips)) {
            add('line', {x1: x(tip), y1: y(tip), x2: x(frame.center), y2: y(frame.center),
                         class: 'distance'});
          }
        }
      }
      if (frame.mode === 'face') {
        const region = points(frame.faceRegion);
        if (region.length > 0) {
          add('polygon', {points: path(region), class: 'face-region'});
        }
        points(frame.facePoints).forEach((point) => circle(point, 6, 'face-point'));
        points(frame.nearPoints).forEach((point) => circle(point, 9, 'near-point'));
      }
    }
  }

  // The developer view's read-outs of the snapshot's performance record, in the page language.
  class MacDeveloper {
    // `value` with at most `digits` decimals, German with a decimal comma.
    static number(value, locale, digits, grouping = true) {
      return formatter(Intl.NumberFormat, locale === 'en' ? 'en-US' : 'de-DE',
                       {maximumFractionDigits: digits, useGrouping: grouping})
          .format(value);
    }

    // The analysis rate from the frame counter: a sample {at, frames} is taken at the first count
    // and renewed at least 2000 ms later, when the rate becomes the growth per second since the
    // sample (a counter that went back, as after a restart, counts as no growth). Returns
    // {sample, rate}, with `rate` unchanged until a sample is renewed.
    static sampleRate(sample, rate, frames, now) {
      if (!Number.isFinite(frames)) {
        return {sample, rate};
      }
      if (sample === null) {
        return {sample: {at: now, frames}, rate};
      }
      const elapsed = now - sample.at;
      if (elapsed < 2000) {
        return {sample, rate};
      }
      const growth = Math.max(0, frames - sample.frames);
      return {sample: {at: now, frames}, rate: growth / (elapsed / 1000)};
    }

    // The six read-outs for `performance` (possibly absent) in detection status `status`; "—"
    // where a value is missing or means nothing in that status.
    static readouts(performance, status, rate, copy, locale) {
      const value = performance ?? {};
      const finite = (number) => typeof number === 'number' && Number.isFinite(number);
      const number = (number, digits) => MacDeveloper.number(number, locale, digits);
      const analysing = [2, 12, 13].includes(status);
      const none = '—';
      const plain = (number) => MacDeveloper.number(number, locale, 0, false);
      return {
        actualResolution: finite(value.width) && value.width !== 0 && finite(value.height)
                              ? `${plain(value.width)} × ${plain(value.height)}`
                              : none,
        analysisRate: analysing && finite(rate) ? number(rate, 1) : none,
        analysisTime: analysing && finite(value.inferenceMs) ? `${number(value.inferenceMs, 1)} ms`
                                                              : none,
        cameraStartTime: finite(value.firstAnalysisMs)
                             ? `${number(value.firstAnalysisMs / 1000, 2)} s`
                             : none,
        cpuLoad: finite(value.cpuPercent) ? `${number(value.cpuPercent, 1)} %` : none,
        thermal: Number.isInteger(value.thermal) && value.thermal >= 0 && value.thermal <= 3
                     ? copy.thermalStates[value.thermal]
                     : none,
      };
    }

    // Whether any developer value differs from its default.
    static testValuesActive(prefs, developerDefaults) {
      return Object.entries(developerDefaults).some(([key, value]) => prefs[key] !== value);
    }
  }

  globalThis.MacStatus = MacStatus;
  globalThis.MacFocus = MacFocus;
  globalThis.MacPreferences = MacPreferences;
  globalThis.MacOnboarding = MacOnboarding;
  globalThis.MacReview = MacReview;
  globalThis.MacPreview = MacPreview;
  globalThis.MacDeveloper = MacDeveloper;
  if (typeof document === 'undefined') {
    // The duration format stays the page's own; node's tests read it here.
    globalThis.duration = duration;
    return;
  }

  // ============================================================================ Page state

  const byId = (id) => document.getElementById(id);

  // Local storage that throws (disabled, full) reads as absent and loses writes.
  function read(key, fallback) {
    try {
      const text = window.localStorage.getItem(key);
      return text === null || text === '' ? fallback : text;
    } catch {
      return fallback;
    }
  }

  function save(key, text) {
    try {
      window.localStorage.setItem(key, text);
    } catch {
      // The page runs on without storage.
    }
  }

  // The mark of a value on its way to being stored again (storeAgain below); one still marked at
  // load is taken back unmarked before anything is read.
  const STORING_AGAIN = '\u0000morvi:storing-again';
  try {
    const storage = window.localStorage;
    for (let index = 0; index < storage.length; index += 1) {
      const key = storage.key(index);
      const text = storage.getItem(key);
      if (text !== null && text.endsWith(STORING_AGAIN)) {
        storage.setItem(key, text.slice(0, -STORING_AGAIN.length));
      }
    }
  } catch {
    // The page runs on without storage.
  }

  const LOCALE_KEY = 'veld-mark.locale.v1';
  const CLOSE_HINT_KEY = 'morvi.close-hint.v1';

  const storedLocale = read(LOCALE_KEY, '');
  const explicitLocale = storedLocale === 'de' || storedLocale === 'en';
  // A press of the language button during this load counts as an explicit choice too.
  let languageChosen = false;
  let locale = chooseLocale(explicitLocale ? storedLocale : '', navigator.language || '') ?? 'de';
  let copy = MORVI_MAC_COPY[locale];

  let state = {enabled: false, status: 0, camera: '', hintActive: false, snoozeUntil: null};
  let detectionMode = 'mouth';
  let detectionReady = false;
  let bootFailed = false;
  let startingCamera = false;
  let loadingSince = null;
  let busy = false;
  // The snapshot request in flight, or null.
  let polling = null;
  let failures = 0;
  let activeTab = 'focus';
  let sound = {enabled: false, preset: 1, volume: 0.35};
  let captureAllowed = false;
  let pauseMenuOpen = false;
  let editingRange = null;
  const showCloseHint = read(CLOSE_HINT_KEY, '') !== 'seen';
  if (showCloseHint) {
    save(CLOSE_HINT_KEY, 'seen');
  }

  function chooseLocale(stored, tag) {
    return typeof MacLocale === 'function' ? MacLocale.resolve(stored, tag) : null;
  }

  // ============================================================================ Shell access

  // The single road to the shell: resolves with the command's JSON result or rejects with the
  // shell's error text; without the page bridge every command rejects with "offline".
  function invoke(command, args) {
    const bridge = window.__MORVI__;
    if (!bridge || typeof bridge.invoke !== 'function') {
      return Promise.reject(new Error('offline'));
    }
    return bridge.invoke(command, args);
  }

  // Runs one user action at a time; actions asked for while one runs, or before boot, are dropped.
  async function perform(action, starting) {
    if (busy || !detectionReady) {
      return;
    }
    busy = true;
    startingCamera = Boolean(starting);
    hideError();
    render();
    try {
      await action();
      await refreshAfterAction();
    } catch {
      showError(detectionReady ? 'actionError' : 'connectionError');
    } finally {
      busy = false;
      startingCamera = false;
      render();
    }
  }

  function reportVisibility() {
    const visibility = document.visibilityState === 'hidden' ? 'hidden' : 'visible';
    invoke('spike_state', {visibility, hasFocus: document.hasFocus()}).catch(() => {});
  }

  // The error line's copy key, so that it follows a change of language.
  let errorKey = 'actionError';

  function showError(key) {
    errorKey = key;
    const line = byId('error');
    line.textContent = copy[key];
    line.hidden = false;
  }

  function hideError() {
    byId('error').hidden = true;
  }

  // ============================================================================ Preferences

  const SETTINGS_KEY = 'morvi.settings.v3';
  const SPEED_MIGRATED_KEY = 'morvi.reaction-speed.migrated.v2';

  const loaded = MacPreferences.load(read);
  let prefs = loaded.prefs;
  let speedMigrationPending = loaded.speedMigrationPending;
  const developerDefaults = MacPreferences.developerDefaults();

  // Stores the set the shell has just acknowledged; the first time also marks the speeds as
  // migrated, so that a later choice of patient is kept.
  function savePreferences() {
    save(SETTINGS_KEY, JSON.stringify(prefs));
    if (speedMigrationPending) {
      save(SPEED_MIGRATED_KEY, '1');
      speedMigrationPending = false;
    }
  }

  // The cue configuration of a preferences object.
  function config(value = prefs) {
    return MacPreferences.config(value);
  }

  // Sends the commands for the keys that differ from `previous` (all seven without one), each
  // awaited; the first failure rejects and stops the rest.
  async function applyPreferences(next, previous) {
    for (const [command, args] of MacPreferences.commands(next, previous)) {
      await invoke(command, args);
    }
  }

  // The only way the views change preferences: an action that sends what the patch changes and
  // keeps it only once the shell has taken all of it. On a failure the shell is put back onto the
  // last acknowledged set; when even that fails, the shell's settings are unknown and the page
  // locks until it is reloaded.
  function changePreferences(patch) {
    return perform(async () => {
      const next = {...prefs};
      for (const key of Object.keys(next)) {
        if (Object.hasOwn(patch, key)) {
          next[key] = patch[key];
        }
      }
      try {
        await applyPreferences(next, prefs);
      } catch (failure) {
        try {
          await applyPreferences(prefs);
        } catch {
          detectionReady = false;
        }
        throw failure;
      }
      prefs = next;
      savePreferences();
      if (!prefs.developer && activeTab === 'developer') {
        tab('settings');
      }
    });
  }

  // ============================================================================ Status and rendering

  function startupView() {
    const result = MacStatus.startupView({
      ready: detectionReady,
      failed: bootFailed,
      startingCamera,
      status: state.status,
      startupStage: state.performance?.startupStage,
      loadingSince,
      now: Date.now(),
    });
    loadingSince = result.loadingSince;
    return result.view;
  }

  function isSnapshot(answer) {
    return typeof answer === 'object' && answer !== null && typeof answer.status === 'number';
  }

  // One snapshot poll; skipped while one is in flight.
  // Asks for a snapshot unless one is on its way already; resolves once the one asked for has
  // been taken in.
  function refresh() {
    if (polling === null) {
      polling = poll().finally(() => {
        polling = null;
      });
    }
    return polling;
  }

  // After an action: a snapshot asked for once the action is done. One already on its way was
  // asked before and may tell the state from before the action, which the action's next step
  // would then be decided on.
  async function refreshAfterAction() {
    while (polling !== null) {
      await polling.catch(() => {});
    }
    await refresh();
  }

  async function poll() {
    let answer;
    try {
      answer = await invoke('native_snapshot');
    } catch {
      failures += 1;
      if (failures >= 3) {
        showError('connectionError');
        render();
      }
      return;
    }
    if (!isSnapshot(answer)) {
      return;
    }
    state = answer;
    failures = 0;
    render();
    await watchForCamera();
    if (activeTab === 'review' && Date.now() - lastReview > 3000) {
      await refreshReview();
    }
  }

  // Recomputes the whole page from the state.
  function render() {
    const startup = startupView();
    const shown = MacStatus.present(MacStatus.row(state.status, state.hintActive), startup,
                                    bootFailed, detectionMode === 'face');
    document.body.dataset.status = shown.chip;
    document.body.dataset.hint = state.hintActive === true ? 'true' : 'false';
    document.body.dataset.ring = MacStatus.ring(shown.chip, state.status);
    // Three failed polls in a row: the chip no longer claims to know the state.
    byId('statusChip').textContent = failures >= 3 ? '—' : copy[shown.chip];
    byId('developerTab').hidden = !prefs.developer;
    byId('captureNotice').hidden = !captureAllowed;
    renderFocus(shown, startup);
    renderOnboarding(startup);
    renderSettings(shown, startup);
    renderSound();
    renderDeveloper(shown);
    keepFocus();
  }

  // ============================================================================ Focus view

  function renderFocus(shown, startup) {
    const canPause = MacFocus.canChoosePause(state.status, busy, detectionReady);
    if (!canPause) {
      pauseMenuOpen = false;
    }
    byId('focusTitle').textContent =
        shown.title === 'pausedTitle'
            ? MacFocus.pauseTitle(copy, state.snoozeUntil, Date.now(), locale)
            : copy[shown.title];
    byId('focusDescription').textContent = copy[shown.text];
    byId('focusLoader').hidden = startup === null;
    byId('breathRing').setAttribute('aria-busy', startup === null ? 'false' : 'true');
    byId('closeHint').hidden = !showCloseHint;
    const primary = byId('primaryAction');
    const choices = byId('pauseChoices');
    const menuShown = canPause && pauseMenuOpen;
    // Focus left in a hidden menu would be lost; it goes back to the button that opened it, which
    // still works here (the menu shows only while it does).
    if (!menuShown && choices.contains(document.activeElement)) {
      primary.focus();
    }
    primary.textContent = copy[startup !== null ? 'starting' : canPause ? 'pauseMenu' : shown.action];
    primary.disabled = startup !== null || busy || !detectionReady ||
                       [1, 8, 9, 11].includes(state.status);
    primary.setAttribute('aria-haspopup', canPause ? 'menu' : 'false');
    if (canPause) {
      primary.setAttribute('aria-controls', choices.id);
    } else {
      primary.removeAttribute('aria-controls');
    }
    primary.setAttribute('aria-expanded', menuShown ? 'true' : 'false');
    choices.hidden = !menuShown;
  }

  function closePauseMenu() {
    if (pauseMenuOpen) {
      pauseMenuOpen = false;
      render();
    }
  }

  // The keys of a menu button and its menu: the menu opens onto an item, the arrows go round the
  // items, Escape and Shift+Tab go back to the button.
  function onPauseMenuKey(event) {
    const primary = byId('primaryAction');
    const items = [...byId('pauseChoices').children];
    const at = items.indexOf(event.target);
    if (event.ctrlKey || event.altKey || event.metaKey || (at < 0 && event.target !== primary) ||
        !MacFocus.canChoosePause(state.status, busy, detectionReady)) {
      return;
    }
    // WebKitGTK names Shift+Tab (the desktop's ISO_Left_Tab) no key; the key pressed is Tab.
    const key = event.key === 'Unidentified' && event.code === 'Tab' ? 'Tab' : event.key;
    const result = MacFocus.menuKey(key, event.shiftKey, at, pauseMenuOpen, items.length);
    if (result === null) {
      return;
    }
    event.preventDefault();
    pauseMenuOpen = result.open;
    render();
    if (result.focus !== null) {
      (result.focus < 0 ? primary : items[result.focus]).focus();
    }
  }

  // Starts detection with the current cue settings; the shell has the camera chosen if needed.
  function startCamera() {
    perform(() => invoke('native_start', config()), true);
  }

  // While detection runs the button opens the pause menu; when paused it resumes; else it starts.
  function onPrimaryAction() {
    if (MacFocus.canChoosePause(state.status, busy, detectionReady)) {
      pauseMenuOpen = !pauseMenuOpen;
      render();
    } else if (state.status === 3) {
      perform(() => invoke('native_control', {action: 'pause'}), true);
    } else {
      startCamera();
    }
  }

  function snooze(minutes) {
    pauseMenuOpen = false;
    perform(() => invoke('native_control', {action: `snooze_${minutes}`}));
  }

  function attachFocusHandlers() {
    byId('primaryAction').addEventListener('click', onPrimaryAction);
    for (const minutes of [15, 30, 60]) {
      byId(`pause${minutes}`).addEventListener('click', () => snooze(minutes));
    }
    byId('pauseMenu').addEventListener('keydown', onPauseMenuKey);
    document.addEventListener('click', (event) => {
      if (pauseMenuOpen && !byId('pauseMenu').contains(event.target)) {
        closePauseMenu();
      }
    });
    // The focus moving on to another control, by Tab or by the pointer, leaves the menu behind:
    // it would lie open over the next controls. The focus leaving the window keeps it open.
    byId('pauseMenu').addEventListener('focusout', (event) => {
      if (event.relatedTarget !== null && !byId('pauseMenu').contains(event.relatedTarget)) {
        closePauseMenu();
      }
    });
  }

  // ============================================================================ Introduction

  const ONBOARDING_KEY = 'morvi.onboarding.v1';

  // Shown at every load until finished once; "Später" hides it for this load only.
  let onboardingVisible = read(ONBOARDING_KEY, '') !== 'done';
  // 0 welcome, 1 camera permission, 2 check that the face is seen.
  let onboardingStep = 0;
  // As the shell last answered: 0 not decided, 1 allowed, 2 denied or restricted; null unknown.
  let cameraAuthorization = null;
  // Whether the shell finds a camera at all; null unknown. Asked again with each snapshot while
  // the camera step shows none, so that a camera plugged in shows up there.
  let cameraPresent = null;
  let askingPresence = false;
  // The screen on display (its key, null while the introduction is hidden), and whether its
  // primary action is still to get the keyboard focus: a new screen gives it the focus as soon as
  // the action can take it, unless the user has put the focus elsewhere in the meantime.
  let shownScreen = null;
  let primaryFocusDue = false;

  function renderOnboarding(startup) {
    const view = MacOnboarding.view(onboardingStep, cameraAuthorization, state.status,
                                    state.enabled, cameraPresent);
    // While the app or the camera starts, or once boot failed, the screen tells that instead of
    // what the step asks for.
    const interrupted = startup !== null || bootFailed;
    const visible = onboardingVisible && activeTab === 'focus';
    const root = byId('onboarding');
    root.hidden = !visible;
    root.dataset.kind = view.kind;
    document.body.dataset.onboarding = visible ? 'true' : '';
    // On the focus tab the introduction stands in the focus view's place.
    byId('focusView').hidden = activeTab !== 'focus' || onboardingVisible;

    const progress = byId('onboardingProgress');
    progress.setAttribute('aria-valuenow', String(view.step + 1));
    progress.setAttribute('aria-valuetext', `${view.step + 1} / 3`);
    progress.querySelectorAll('.progress-dot').forEach((dot, index) => {
      if (index === view.step) {
        dot.dataset.on = 'true';
      } else {
        delete dot.dataset.on;
      }
    });

    const ring = byId('onboardingRing');
    ring.dataset.face = !interrupted && view.face ? 'true' : 'false';
    ring.setAttribute('aria-busy', startup !== null ? 'true' : 'false');
    byId('onboardingLoader').hidden = startup === null;
    byId('onboardingIcon').hidden = interrupted || !view.icon;

    const title = byId('onboardingTitle');
    if (interrupted) {
      title.textContent = copy[startup !== null ? startup.title : 'startupFailedTitle'];
    } else if (Array.isArray(view.title)) {
      const [before, emphasised, after] = view.title.map((key) => copy[key]);
      const emphasis = document.createElement('em');
      emphasis.textContent = emphasised;
      title.replaceChildren(before, emphasis, after);
    } else {
      title.textContent = copy[view.title];
    }

    const textKey = startup !== null ? startup.text : bootFailed ? 'connectionError' : view.text;
    showText(byId('onboardingText'), textKey);
    byId('onboardingPoints').hidden = interrupted || !view.points;
    byId('onboardingDenied').hidden = !view.link;
    const signalKey = startup !== null ? 'starting' : bootFailed ? 'attention' : view.signal;
    showText(byId('onboardingSignal'), signalKey);

    const locked = busy || !detectionReady;
    showChoice(byId('onboardingSkip'), view.skip, locked);
    showChoice(byId('onboardingPrimary'), interrupted ? null : view.primary, locked);
    focusPrimaryOfNewScreen(visible ? MacOnboarding.screenKey(view) : null);
  }

  // Opened (at the start, again from the settings, back from another tab) or moved on to
  // another step: the next Enter does what the screen is for, never "Überspringen" by chance.
  function focusPrimaryOfNewScreen(key) {
    if (key !== shownScreen) {
      shownScreen = key;
      primaryFocusDue = key !== null;
    }
    const primary = byId('onboardingPrimary');
    if (primaryFocusDue && canTakeFocus(primary)) {
      primaryFocusDue = false;
      primary.focus();
      // A button that kept the focus while its screen grew around it is not scrolled by focus().
      revealFocused();
    }
  }

  function showText(element, key) {
    element.hidden = key === null;
    element.textContent = key === null ? '' : copy[key];
  }

  // A button of the introduction: its label and the action a click runs, or hidden.
  function showChoice(button, choice, locked) {
    button.hidden = choice === null;
    button.disabled = locked;
    if (choice !== null) {
      button.dataset.action = choice.action;
      button.textContent = copy[choice.label];
    }
  }

  // To the permission step with what the shell knows of the camera permission. Not an action: it
  // only asks, so it neither waits for nor blocks one.
  async function enterPermission() {
    try {
      const answer = await invoke('native_camera_authorization');
      if ([0, 1, 2].includes(answer)) {
        cameraAuthorization = answer;
      }
    } catch {
      // Without an answer the introduction goes on with what it knew.
    }
    await askPresence();
    if (state.status === 4) {
      cameraAuthorization = 2;
    }
    onboardingStep = 1;
    render();
  }

  // Whether a camera is there; a failure or any other answer keeps what was known.
  async function askPresence() {
    if (askingPresence) {
      return;
    }
    askingPresence = true;
    try {
      const answer = await invoke('native_camera_present');
      if (typeof answer === 'boolean') {
        cameraPresent = answer;
      }
    } catch {
      // Asked again with the next snapshot while it matters.
    } finally {
      askingPresence = false;
    }
  }

  // While the camera step shows that no camera was found: whether one has come since.
  async function watchForCamera() {
    if (onboardingVisible && onboardingStep === 1 && cameraPresent === false) {
      await askPresence();
      render();
    }
  }

  // After a start, true when detection did not come up: denied, or the start did not take.
  function startRefused() {
    if (state.status === 4) {
      cameraAuthorization = 2;
    }
    return state.status === 4 || MacOnboarding.stopped(state.status, state.enabled);
  }

  // Starts the camera; the check follows once the start took.
  async function allowCamera() {
    await perform(() => invoke('native_start', config()), true);
    if (!startRefused()) {
      onboardingStep = 2;
    }
    render();
  }

  // The camera is allowed already: resume a paused detection or start a stopped one, then check.
  async function continueAllowed() {
    if (state.status === 3) {
      await perform(() => invoke('native_control', {action: 'pause'}), true);
    } else if (!MacOnboarding.cameraRunning(state.status)) {
      await perform(() => invoke('native_start', config()), true);
      if (startRefused()) {
        render();
        return;
      }
    }
    onboardingStep = 2;
    render();
  }

  // Hides the introduction for this page load only; the next load shows it again.
  function postponeOnboarding() {
    onboardingVisible = false;
    render();
  }

  // Ends the introduction for good. Without `force` only while the face is seen right now.
  function finishOnboarding(force) {
    if (!force && !MacOnboarding.faceSeen(state.status)) {
      return;
    }
    onboardingVisible = false;
    save(ONBOARDING_KEY, 'done');
    clearPreview();
    render();
  }

  function onOnboardingChoice(event) {
    if (busy || !detectionReady) {
      return;
    }
    const button = event.currentTarget;
    switch (button.dataset.action) {
      case 'next':
        enterPermission();
        break;
      case 'later':
        postponeOnboarding();
        break;
      case 'finish':
        finishOnboarding(button.id === 'onboardingSkip');
        break;
      case 'allow':
      case 'retry':
        allowCamera();
        break;
      case 'confirm':
        continueAllowed();
        break;
    }
  }

  // The settings view's "Einführung erneut ansehen": from the welcome, knowing nothing yet.
  function showIntroductionAgain() {
    onboardingVisible = true;
    onboardingStep = 0;
    cameraAuthorization = null;
    cameraPresent = null;
    tab('focus');
  }

  function attachOnboardingHandlers() {
    byId('onboardingSkip').addEventListener('click', onOnboardingChoice);
    byId('onboardingPrimary').addEventListener('click', onOnboardingChoice);
    const link = byId('onboardingSettings');
    link.href = MacOnboarding.settingsURL;
    // The page never leaves itself: the shell opens the desktop's privacy settings.
    link.addEventListener('click', (event) => {
      event.preventDefault();
      invoke('native_open_camera_settings').catch(() => {});
    });
  }

  // ============================================================================ Review view

  // The last drawable payload, the day shown, and when the last fetch started (ms).
  let reviewData = null;
  let selectedDay = null;
  let lastReview = 0;

  // A payload is drawn only with its current day and its recorded days.
  function isReview(data) {
    return typeof data === 'object' && data !== null && typeof data.today === 'string' &&
           typeof data.days === 'object' && data.days !== null && !Array.isArray(data.days);
  }

  // Not an action: it neither waits for nor blocks one, and fetches may overlap.
  async function refreshReview() {
    lastReview = Date.now();
    try {
      const data = JSON.parse(await invoke('native_review'));
      // A payload without days keeps the last one, so that the view and its buttons agree.
      if (isReview(data)) {
        reviewData = data;
      }
      renderReview();
    } catch {
      showError('connectionError');
    }
  }

  // A day's record with every number usable; a day without one has none of anything, and hours
  // that are not 24 counts show no moments.
  function reviewDay(record) {
    const day = typeof record === 'object' && record !== null ? record : {};
    const number = (value) => (Number.isFinite(value) ? value : 0);
    const hourly = Array.isArray(day.hourly) && day.hourly.length === 24 ? day.hourly : [];
    return {
      moments: number(day.moments),
      observedSeconds: number(day.observedSeconds),
      calmSeconds: number(day.calmSeconds),
      longestQuietSeconds: number(day.longestQuietSeconds),
      hourly: Array.from({length: 24}, (_, hour) => Math.max(0, Math.floor(number(hourly[hour])))),
    };
  }

  // One hour of the chart: a focusable slot with a dot per moment, at most six; the sixth stands
  // for the rest when there are more.
  function hourSlot(hour, count, tip) {
    const slot = document.createElement('span');
    slot.className = 'hour-slot';
    slot.tabIndex = 0;
    slot.style.setProperty('--at', String(hour));
    slot.title = tip;
    slot.dataset.tip = tip;
    slot.setAttribute('aria-label', tip);
    slot.dataset.count = String(count);
    for (let index = 0; index < Math.min(count, 6); index += 1) {
      const dot = document.createElement('span');
      dot.className = count > 6 && index === 5 ? 'moment-dot more' : 'moment-dot';
      slot.append(dot);
    }
    return slot;
  }

  function hourAxis() {
    return [0, 6, 12, 18, 24].map((hour) => {
      const label = document.createElement('span');
      label.textContent = `${String(hour).padStart(2, '0')}:00`;
      label.style.setProperty('--at', String(hour));
      if (hour === 0) {
        label.dataset.edge = 'start';
      } else if (hour === 24) {
        label.dataset.edge = 'end';
      }
      return label;
    });
  }

  function renderReview() {
    if (!isReview(reviewData)) {
      return;
    }
    const days = MacReview.days(reviewData);
    if (!days.includes(selectedDay)) {
      selectedDay = reviewData.today;
    }
    const index = days.indexOf(selectedDay);
    byId('reviewDateLabel').textContent =
        MacReview.label(copy, selectedDay, reviewData.today, locale);
    byId('reviewPrev').disabled = index === days.length - 1;
    byId('reviewNext').disabled = index === 0;

    const day = reviewDay(Object.hasOwn(reviewData.days, selectedDay)
                              ? reviewData.days[selectedDay] : null);
    const observed = duration(day.observedSeconds);
    byId('reviewSummary').textContent = MacReview.summary(copy, day, observed);
    byId('observedTime').textContent = observed;
    byId('quietTime').textContent = duration(day.calmSeconds);
    byId('longestPhase').textContent =
        copy.longestPhase.replace('{time}', duration(day.longestQuietSeconds));

    const tips = day.hourly.map((count, hour) => MacReview.hourTip(copy, hour, count));
    const bars = byId('hourBars');
    bars.replaceChildren(...day.hourly.flatMap(
        (count, hour) => (count > 0 ? [hourSlot(hour, count, tips[hour])] : [])));
    bars.setAttribute('aria-label', tips.join(', '));
    byId('hourLabels').replaceChildren(...hourAxis());
    byId('reviewInsight').textContent = MacReview.insight(copy, day.hourly);
  }

  function labelReview() {
    const info = byId('quietInfo');
    info.title = copy.quietInfo;
    info.setAttribute('aria-label', copy.quietInfoLabel);
    byId('reviewPrev').setAttribute('aria-label', copy.reviewPrev);
    byId('reviewNext').setAttribute('aria-label', copy.reviewNext);
  }

  // Moves to an older (+1) or newer (-1) day of the list, when there is one; draws without a
  // fetch.
  function moveDay(offset) {
    if (!isReview(reviewData)) {
      return;
    }
    const days = MacReview.days(reviewData);
    const index = days.indexOf(selectedDay);
    if (index >= 0 && index + offset >= 0 && index + offset < days.length) {
      selectedDay = days[index + offset];
      renderReview();
    }
  }

  // The "i" beside quiet time opens and closes its text; a button, so a click, Enter and Space
  // reach it alike.
  function toggleQuietInfo() {
    const info = byId('quietInfo');
    const open = info.getAttribute('aria-expanded') !== 'true';
    info.setAttribute('aria-expanded', open ? 'true' : 'false');
    byId('quietInfoText').hidden = !open;
  }

  function attachReviewHandlers() {
    byId('quietInfo').addEventListener('click', toggleQuietInfo);
    byId('reviewPrev').addEventListener('click', () => moveDay(1));
    byId('reviewNext').addEventListener('click', () => moveDay(-1));
  }

  // ============================================================================ Settings view

  const speedButtons = ['speedFast', 'speedBalanced', 'speedPatient'];
  const intensityLabels = {1: 'light', 2: 'medium', 3: 'strong'};
  // The name the engine reports before any camera was chosen.
  const ENGINE_NO_CAMERA = 'Noch keine Kamera gewählt';

  const percent = (volume) => `${Math.round(volume * 100)}%`;

  function renderSettings(shown, startup) {
    const locked = busy || !detectionReady;
    const mode = byId('detectionMode');
    mode.value = detectionMode;
    mode.disabled = locked;
    speedButtons.forEach((id, index) => {
      const button = byId(id);
      button.setAttribute('aria-pressed', index === prefs.speed ? 'true' : 'false');
      button.disabled = locked;
    });
    const speedNote = prefs.customDelay ? copy.customDelayActive : copy.speedNotes[prefs.speed];
    byId('speedNote').textContent = MacFocus.detectionNote(copy, detectionMode, speedNote);

    byId('visualToggle').checked = prefs.visual;
    byId('visualToggle').disabled = locked;
    byId('visualControls').disabled = locked || !prefs.visual;
    byId('hintStyle').value = prefs.style;
    if (editingRange !== 'hintIntensity') {
      byId('hintIntensity').value = String(prefs.intensity);
      byId('intensityValue').textContent = copy[intensityLabels[prefs.intensity]];
    }
    byId('silentNote').hidden = prefs.visual || sound.enabled;

    const camera = typeof state.camera === 'string' ? state.camera : '';
    byId('settingsCamera').textContent =
        camera === '' || camera === ENGINE_NO_CAMERA ? copy.noCamera : camera;
    byId('settingsChooseCamera').disabled = locked || state.status === 1 || state.status === 11;
    const cameraStatus = byId('settingsCameraStatus');
    cameraStatus.hidden = startup === null;
    cameraStatus.textContent = startup === null ? '' : copy[shown.text];
    byId('cameraPreviewPanel').hidden = !byId('cameraPreviewToggle').checked;

    byId('developerToggle').checked = prefs.developer;
    byId('developerToggle').disabled = locked;
  }

  function renderSound() {
    const locked = busy || !detectionReady;
    byId('soundToggle').checked = sound.enabled;
    byId('soundToggle').disabled = locked;
    byId('soundControls').disabled = locked || !sound.enabled;
    byId('soundPreset').value = String(sound.preset);
    if (editingRange !== 'soundVolume') {
      byId('soundVolume').value = String(sound.volume);
      byId('soundVolumeValue').textContent = percent(sound.volume);
    }
    byId('silentNote').hidden = prefs.visual || sound.enabled;
  }

  // The option lists follow the page language; the next render selects the current values again.
  function labelSettings() {
    const fill = (select, entries) => {
      select.replaceChildren(...entries.map(([value, label]) => new Option(label, value)));
    };
    fill(byId('hintStyle'), Object.entries(copy.styles));
    fill(byId('soundPreset'), copy.sounds.map((label, preset) => [String(preset), label]));
  }

  // The tray's and the settings' cue preview: a cue with the current settings while screen cues
  // are on.
  function previewCue() {
    perform(async () => {
      if (prefs.visual) {
        await invoke('show_visual_hint', config());
      }
    });
  }

  // The detection area belongs to the engine: it is set there and only read back, never stored.
  function chooseDetectionMode(mode) {
    if (mode !== 'mouth' && mode !== 'face') {
      render();
      return;
    }
    perform(async () => {
      await invoke('native_detection_mode', {mode});
      detectionMode = mode;
      clearPreview();
    });
  }

  // The sound settings belong to the engine too; a test plays once and changes nothing.
  function sendSound(preview) {
    const chosen = {
      enabled: byId('soundToggle').checked,
      preset: Number(byId('soundPreset').value),
      volume: Number(byId('soundVolume').value),
    };
    return perform(async () => {
      await invoke('native_sound', {...chosen, preview});
      if (!preview) {
        sound = chosen;
      }
    });
  }

  // A range shows the value under the pointer while it is dragged and sends once on release.
  function attachRange(id, show, send) {
    const range = byId(id);
    range.addEventListener('input', () => {
      editingRange = id;
      show(Number(range.value));
    });
    // The range keeps the released value until the answer is in; then it shows what was kept.
    range.addEventListener('change', async () => {
      editingRange = id;
      await send(Number(range.value));
      editingRange = null;
      render();
    });
  }

  function attachSettingsHandlers() {
    byId('detectionMode').addEventListener('change', (event) => {
      chooseDetectionMode(event.target.value);
    });
    speedButtons.forEach((id, speed) => {
      // A speed step also ends an own delay.
      byId(id).addEventListener('click', () => changePreferences({speed, customDelay: false}));
    });
    byId('visualToggle').addEventListener('change', (event) => {
      changePreferences({visual: event.target.checked});
    });
    byId('hintStyle').addEventListener('change', (event) => {
      changePreferences({style: event.target.value});
    });
    byId('preview').addEventListener('click', previewCue);
    attachRange('hintIntensity',
                (value) => (byId('intensityValue').textContent = copy[intensityLabels[value]]),
                (intensity) => changePreferences({intensity}));
    byId('soundToggle').addEventListener('change', () => sendSound(false));
    byId('soundPreset').addEventListener('change', () => sendSound(false));
    attachRange('soundVolume', (value) => (byId('soundVolumeValue').textContent = percent(value)),
                () => sendSound(false));
    byId('testSound').addEventListener('click', () => {
      if (sound.enabled) {
        sendSound(true);
      }
    });
    byId('settingsChooseCamera').addEventListener('click', startCamera);
    // The preview starts off at every load, also where the web view restores form state.
    byId('cameraPreviewToggle').checked = false;
    byId('cameraPreviewToggle').addEventListener('change', () => {
      clearPreview();
      render();
    });
    byId('showOnboarding').addEventListener('click', showIntroductionAgain);
    byId('developerToggle').addEventListener('change', (event) => {
      changePreferences({developer: event.target.checked});
    });
  }

  // ============================================================================ Live preview

  const PREVIEW_POLL_MS = 40;
  // How long an empty answer may keep the last picture, so that short gaps do not flash the
  // message.
  const PREVIEW_GRACE_MS = 1000;
  // A picture not decoded by then is given up; the next poll tries again.
  const PREVIEW_DECODE_MS = 750;
  const previewIds = MacPreview.binding('settings');

  // Raised by every clearing: answers requested before it are discarded.
  let previewGeneration = 0;
  // A preview request or a decoding is in progress.
  let previewPolling = false;
  let lastPreviewTimestamp = null;
  let lastPreviewShownAt = -Infinity;

  function previewSurface() {
    return MacPreview.surface(onboardingVisible, activeTab, byId('cameraPreviewToggle').checked,
                              document.visibilityState === 'visible');
  }

  function previewMessage() {
    return copy[byId('cameraPreviewToggle').checked ? 'previewWaiting' : 'previewOff'];
  }

  // Hides the picture and its overlay and shows the message in their place, with `text` when one
  // is given.
  function clearPreviewSurface(text) {
    byId(previewIds.frame).hidden = true;
    byId(previewIds.image).removeAttribute('src');
    byId(previewIds.overlay).replaceChildren();
    const message = byId(previewIds.message);
    if (text !== undefined) {
      message.textContent = text;
    }
    message.hidden = false;
  }

  // Empties the preview, discards every answer still under way and ends the engine's lease, so
  // that the camera picture is no longer prepared for a view that cannot show it.
  function clearCameraPreview() {
    previewGeneration += 1;
    lastPreviewTimestamp = null;
    lastPreviewShownAt = -Infinity;
    clearPreviewSurface(previewMessage());
    invoke('native_preview', {enabled: false}).catch(() => {});
  }

  // The other views clear the preview under this name.
  function clearPreview() {
    clearCameraPreview();
  }

  function labelPreview() {
    byId(previewIds.message).textContent = previewMessage();
  }

  // Decodes a JPEG off screen: the decoded picture, or null when it fails or takes too long.
  function decodePicture(base64) {
    const picture = new Image();
    picture.src = `data:image/jpeg;base64,${base64}`;
    let timer;
    const late = new Promise((resolve) => {
      timer = setTimeout(resolve, PREVIEW_DECODE_MS, false);
    });
    const decoded = picture.decode().then(() => true, () => false);
    return Promise.race([decoded, late]).then((ok) => {
      clearTimeout(timer);
      return ok ? picture : null;
    });
  }

  // Shows one answer of the engine: a new picture with its overlay, or after a gap longer than
  // the grace the message again.
  async function showPreviewFrame(frame, generation) {
    if (typeof frame?.image !== 'string') {
      if (performance.now() - lastPreviewShownAt >= PREVIEW_GRACE_MS) {
        // The picture is gone, so a frame that comes back is no longer on screen.
        lastPreviewTimestamp = null;
        clearPreviewSurface();
      }
      return;
    }
    const timestamp = typeof frame.timestamp === 'number' ? frame.timestamp : null;
    if (timestamp !== null && timestamp === lastPreviewTimestamp) {
      return;
    }
    const picture = await decodePicture(frame.image);
    if (picture === null || generation !== previewGeneration) {
      return;
    }
    lastPreviewTimestamp = timestamp;
    picture.id = previewIds.image;
    picture.alt = '';
    byId(previewIds.image).replaceWith(picture);
    const frameEl = byId(previewIds.frame);
    const usable = (size) => Number.isFinite(size) && size > 0;
    const size = usable(frame.width) && usable(frame.height)
                     ? frame
                     : {width: picture.naturalWidth, height: picture.naturalHeight};
    MacPreview.fit(frameEl, size, frameEl.parentElement);
    MacPreview.draw(byId(previewIds.overlay), frame);
    frameEl.hidden = false;
    byId(previewIds.message).hidden = true;
    lastPreviewShownAt = performance.now();
  }

  // One preview poll; skipped without a surface or while the previous one still runs.
  async function refreshCameraPreview() {
    if (previewSurface() === null || previewPolling) {
      return;
    }
    previewPolling = true;
    const generation = previewGeneration;
    try {
      let frame;
      try {
        frame = JSON.parse(await invoke('native_preview', {enabled: true}));
      } catch {
        if (generation === previewGeneration) {
          clearCameraPreview();
        }
        return;
      }
      if (generation === previewGeneration) {
        await showPreviewFrame(frame, generation);
      }
    } finally {
      previewPolling = false;
    }
  }

  // ============================================================================ Developer view

  // The analysis rate's last sample and the snapshot it came from.
  let rateSample = null;
  let analysisRate = 0;
  let sampledState = null;

  const developerSwitches = {
    customDelayToggle: 'customDelay',
    fingerFallback: 'fallback',
    nativeCueToggle: 'nativeCue',
    customBlurToggle: 'customBlur',
    loggingToggle: 'logging',
  };
  // A range's value in `unit` after division by `scale`, with at most two decimals.
  const amount = (unit, scale = 1) => (value) =>
      `${MacDeveloper.number(value / scale, locale, 2)} ${unit}`;
  const developerRanges = {
    customDelay: ['customDelayValue', amount('s')],
    blur: ['blurValue', amount('px')],
    fadeIn: ['fadeInValue', amount('s', 1000)],
    fadeOut: ['fadeOutValue', amount('s', 1000)],
  };

  function showRange(id, value) {
    const [output, format] = developerRanges[id];
    byId(output).textContent = format(value);
  }

  function renderDeveloper() {
    const developer = prefs.developer;
    const locked = busy || !detectionReady;
    const cue = config().animation;
    byId('testValues').hidden =
        !(developer && MacDeveloper.testValuesActive(prefs, developerDefaults));

    byId('captureToggle').checked = captureAllowed;
    byId('captureToggle').disabled = locked || !developer;
    byId('captureStop').disabled = locked;

    for (const [id, key] of Object.entries(developerSwitches)) {
      byId(id).checked = prefs[key];
    }
    for (const id of ['customDelayToggle', 'sensitivity', 'nativeCueToggle', 'loggingToggle',
                      'openDiagnostics', 'developerReset']) {
      byId(id).disabled = locked || !developer;
    }
    // Changes while booting are dropped with their action, but the range stays usable.
    byId('customDelay').disabled = busy || !prefs.customDelay;
    byId('sensitivity').value = prefs.sensitivity;
    byId('cameraQuality').value = prefs.detail ? '1' : '0';
    // The analysis size cannot change while the camera starts, is chosen or the system sleeps.
    byId('cameraQuality').disabled = busy || !developer || [1, 8, 9, 11].includes(state.status);
    // Face mode measures with its own points.
    byId('fingerFallback').disabled = busy || !developer || detectionMode === 'face';
    // Only the soft focus style blurs.
    const blurStyle = prefs.style === 'soft-focus';
    byId('customBlurToggle').disabled = busy || !developer || !blurStyle || !prefs.visual;
    const cueLocked = busy || !prefs.visual || !developer;
    byId('blur').disabled = cueLocked || !prefs.customBlur || !blurStyle;
    byId('fadeIn').disabled = cueLocked;
    byId('fadeOut').disabled = cueLocked;
    byId('animationPreview').disabled = busy || !prefs.visual;
    const shownValues = {customDelay: prefs.delay, blur: cue.blur, fadeIn: cue.fadeIn,
                         fadeOut: cue.fadeOut};
    for (const [id, value] of Object.entries(shownValues)) {
      if (editingRange !== id) {
        byId(id).value = String(value);
        showRange(id, value);
      }
    }
    renderReadouts();
  }

  function renderReadouts() {
    // A render without a new snapshot says nothing new about the frame counter.
    if (state !== sampledState) {
      sampledState = state;
      ({sample: rateSample, rate: analysisRate} = MacDeveloper.sampleRate(
           rateSample, analysisRate, state.performance?.frames, performance.now()));
    }
    const readouts =
        MacDeveloper.readouts(state.performance, state.status, analysisRate, copy, locale);
    for (const [id, text] of Object.entries(readouts)) {
      byId(id).textContent = text;
    }
  }

  // Screenshots are allowed for this run only; the page keeps what the shell reads back.
  function changeCapture(allowed) {
    perform(async () => {
      captureAllowed = (await invoke('native_capture_set_allowed', {allowed})) === true;
    });
  }

  function attachDeveloperHandlers() {
    byId('captureToggle').addEventListener('change', (event) => {
      changeCapture(event.target.checked);
    });
    byId('captureStop').addEventListener('click', () => changeCapture(false));
    for (const [id, key] of Object.entries(developerSwitches)) {
      byId(id).addEventListener('change', (event) => {
        changePreferences({[key]: event.target.checked});
      });
    }
    byId('sensitivity').addEventListener('change', (event) => {
      changePreferences({sensitivity: event.target.value});
    });
    byId('cameraQuality').addEventListener('change', (event) => {
      changePreferences({detail: event.target.value === '1'});
    });
    const rangeKeys = {customDelay: 'delay', blur: 'blur', fadeIn: 'fadeIn', fadeOut: 'fadeOut'};
    for (const [id, key] of Object.entries(rangeKeys)) {
      attachRange(id, (value) => showRange(id, value),
                  (value) => changePreferences({[key]: value}));
    }
    byId('animationPreview').addEventListener('click', previewCue);
    byId('openDiagnostics').addEventListener('click', () => {
      perform(() => invoke('open_diagnostics'));
    });
    byId('developerReset').addEventListener('click', () => changePreferences(developerDefaults));
  }

  // ============================================================================ Language

  // Applies the page language to every text of the page.
  function translate() {
    copy = MORVI_MAC_COPY[locale];
    document.documentElement.lang = locale;
    for (const element of document.querySelectorAll('[data-copy]')) {
      element.textContent = copy[element.dataset.copy];
    }
    byId('error').textContent = copy[errorKey];
    labelSettings();
    labelPreview();
    byId('language').dataset.locale = locale;
    labelReview();
    render();
    renderReview();
  }

  // The language button works at any time, also while an action runs or boot is still going.
  function switchLanguage() {
    locale = locale === 'de' ? 'en' : 'de';
    languageChosen = true;
    save(LOCALE_KEY, locale);
    translate();
    invoke('set_app_locale', {locale, explicit: true}).catch(() => {});
  }

  // Boot's language steps: follow the system language unless the user has chosen one, then tell
  // the shell which language the page speaks and whether that is the user's choice.
  async function agreeLanguage() {
    if (!explicitLocale) {
      const tag = await invoke('system_language');
      const systemLocale = chooseLocale('', tag);
      // A choice made with the button while the question was out is not overruled.
      if (!languageChosen && systemLocale !== null && systemLocale !== locale) {
        locale = systemLocale;
        translate();
      }
    }
    await invoke('set_app_locale', {locale, explicit: explicitLocale || languageChosen});
  }

  // The shell asks for this when the disk takes files again after a time it took none: what the
  // page stored meanwhile may never have reached the disk, though the storage still holds it.
  // Every item is written anew, and the shell hears the language again for its own file; then the
  // page reports that it has stored again (until it does, the shell asks again). The web view
  // skips a write of the value an item already holds, so each item first takes its value marked
  // as one being stored again: the web view commits what a page writes in batches, and a batch
  // may end between the two writes, but an item never goes missing on disk, and a value that
  // stays marked (the disk full again just then) is taken unmarked at the next load.
  function storeAgain() {
    try {
      const storage = window.localStorage;
      const items = [];
      for (let index = 0; index < storage.length; index += 1) {
        const key = storage.key(index);
        items.push([key, storage.getItem(key)]);
      }
      for (const [key, text] of items) {
        storage.setItem(key, text + STORING_AGAIN);
        storage.setItem(key, text);
      }
    } catch {
      // The page runs on without storage.
    }
    invoke('set_app_locale', {locale, explicit: explicitLocale || languageChosen})
      .catch(() => {})
      .then(() => invoke('page_stored_again', {}))
      .catch(() => {});
  }

  // ============================================================================ Tabs and control events

  const views = {
    focus: ['focusView', 'focusTab'],
    review: ['reviewView', 'reviewTab'],
    settings: ['settingsView', 'settingsTab'],
    developer: ['developerView', 'developerTab'],
  };

  function tab(name) {
    const target = name === 'developer' && !prefs.developer ? 'settings' : name;
    const changed = target !== activeTab;
    activeTab = target;
    clearPreview();
    for (const [view, [viewId, buttonId]] of Object.entries(views)) {
      byId(viewId).hidden = view !== target;
      byId(buttonId).setAttribute('aria-pressed', view === target ? 'true' : 'false');
    }
    if (target === 'review') {
      refreshReview();
    }
    render();
    // A new view opens at its top, not at the place the previous one was scrolled to; only the
    // keyboard's control is kept in sight.
    if (changed) {
      window.scrollTo(0, 0);
      revealFocused();
    }
  }

  function onControl(payload) {
    if (payload === 'settings') {
      tab('settings');
    } else if (payload === 'open') {
      tab('focus');
    } else if (payload === 'hint_preview') {
      previewCue();
    } else if (payload === 'store-again') {
      storeAgain();
    }
    refresh();
  }

  // ============================================================================ Keyboard focus

  // The control that last held the keyboard focus, as long as no pointer press chose another
  // place. A control disabled or hidden while an action runs drops the focus to the body, and a
  // native dialog (the camera choice, the background notice) takes it from the page for a while:
  // the keyboard would then reach nothing until a click.
  let lastFocused = null;
  const CONTROLS = 'button, a[href], input, select, [tabindex]';

  function canTakeFocus(element) {
    return element.isConnected && !element.disabled && element.getClientRects().length > 0;
  }

  // The introduction while it stands in the focus view's place, else the active tab's view.
  function currentView() {
    return byId(onboardingVisible && activeTab === 'focus' ? 'onboarding' : views[activeTab][0]);
  }

  // While the page has the keyboard focus but no control holds it (or one that was just disabled
  // or hidden, which the browser lets go only later): back to the control that had it; while
  // that one is only disabled or hidden in the view on screen, it may come back, so nothing yet;
  // once it is gone from there, the view's first control.
  function keepFocus() {
    const holder = document.activeElement;
    if (lastFocused === null || !document.hasFocus() ||
        (holder !== null && holder !== document.body && canTakeFocus(holder))) {
      return;
    }
    if (canTakeFocus(lastFocused)) {
      lastFocused.focus();
    } else if (!currentView().contains(lastFocused)) {
      [...currentView().querySelectorAll(CONTROLS)].find(canTakeFocus)?.focus();
    }
  }

  // The control with a keyboard focus ring (the browser draws it where a keyboard or the page
  // put the focus, not after a click) is moved into the window with its ring, at the nearest
  // edge. The browser scrolls a control into sight as it takes the focus (the style sheet keeps
  // room for the ring and the tab bar), but not one that keeps the focus while the page changes
  // around it or scrolls away from it.
  function revealFocused() {
    const holder = document.activeElement;
    if (holder !== null && holder !== document.body && holder.matches(':focus-visible')) {
      holder.scrollIntoView({block: 'nearest', inline: 'nearest'});
    }
  }

  function attachFocusKeeping() {
    document.addEventListener('focusin', (event) => {
      if (event.target !== document.body) {
        lastFocused = event.target;
      }
      if (event.target !== byId('onboardingPrimary')) {
        primaryFocusDue = false;
      }
    });
    // A press of the pointer chooses anew: on a control its focus follows, elsewhere none.
    document.addEventListener('pointerdown', () => {
      lastFocused = null;
      primaryFocusDue = false;
    });
  }

  function onKey(event) {
    // Super is the desktop's command key; Ctrl works as in the application menu.
    if ((event.metaKey || event.ctrlKey) && event.key === ',') {
      event.preventDefault();
      tab('settings');
    } else if (event.key === 'Escape') {
      closePauseMenu();
    }
  }

  // While the window is hidden nobody sees the ring breathe or the start-up dots: the style
  // sheet rests them on this mark. The polls and timers go on.
  function markVisibility() {
    document.body.dataset.visibility = document.visibilityState === 'hidden' ? 'hidden'
                                                                              : 'visible';
  }

  function onVisibilityOrFocus() {
    markVisibility();
    clearPreview();
    reportVisibility();
    keepFocus();
    refresh();
  }

  function attachHandlers() {
    for (const name of Object.keys(views)) {
      byId(views[name][1]).addEventListener('click', () => tab(name));
    }
    byId('language').addEventListener('click', switchLanguage);
    attachFocusHandlers();
    attachOnboardingHandlers();
    attachReviewHandlers();
    attachSettingsHandlers();
    attachDeveloperHandlers();
    attachFocusKeeping();
    document.addEventListener('keydown', onKey);
    document.addEventListener('visibilitychange', onVisibilityOrFocus);
    window.addEventListener('focus', onVisibilityOrFocus);
    window.addEventListener('blur', reportVisibility);
  }

  // ============================================================================ Boot

  async function listenForControl() {
    const bridge = window.__MORVI__;
    if (!bridge || typeof bridge.listen !== 'function') {
      throw new Error('no event listener');
    }
    await bridge.listen('morvi:control', onControl);
  }

  // The engine's own settings: detection area, reaction speed, screenshots and sound.
  async function readEngineSettings() {
    const [detectionText, capture, soundText] = await Promise.all([
      invoke('native_detection_settings'),
      invoke('native_capture_allowed'),
      invoke('native_sound_settings'),
    ]);
    const detection = JSON.parse(detectionText);
    detectionMode = detection?.mode === 'face' ? 'face' : 'mouth';
    if ([0, 1, 2].includes(detection?.speed)) {
      prefs = {...prefs, speed: detection.speed};
    }
    captureAllowed = capture;
    const engineSound = JSON.parse(soundText);
    if (typeof engineSound?.enabled === 'boolean' && Number.isInteger(engineSound.preset) &&
        engineSound.preset >= 0 && engineSound.preset <= 4 && Number.isFinite(engineSound.volume) &&
        engineSound.volume >= 0 && engineSound.volume <= 1) {
      sound = {enabled: engineSound.enabled, preset: engineSound.preset, volume: engineSound.volume};
    }
  }

  async function boot() {
    try {
      await agreeLanguage();
      await listenForControl();
      await readEngineSettings();
      await applyPreferences(prefs);
      detectionReady = true;
      savePreferences();
      await refresh();
      reportVisibility();
    } catch {
      bootFailed = true;
      showError('connectionError');
      render();
    }
  }

  attachHandlers();
  markVisibility();
  translate();
  setInterval(refresh, 600);
  setInterval(refreshCameraPreview, PREVIEW_POLL_MS);
  boot();
})();
