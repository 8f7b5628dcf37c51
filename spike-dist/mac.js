// The main page: its state, boot, snapshot polling, status presentation, tabs, language and
// shortcuts. Sections, in order: pure rules; page state; shell access; preferences; status and
// rendering; each view (focus, introduction, review, settings, preview, developer) with its own
// render and labelling functions; language; tabs and control events; boot. Without a page (node's
// test runner) only the pure rules are defined.
(() => {
  'use strict';

  // ============================================================================ Pure rules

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
      if (Number.isNaN(end.getTime()) || !(snoozeUntil > now)) {
        return copy.pausedTitle;
      }
      const clock = new Intl.DateTimeFormat(locale === 'en' ? 'en-US' : 'de-DE',
                                            {hour: '2-digit', minute: '2-digit'});
      // Newer ICU puts a narrow no-break space before AM and PM; the page's texts use plain ones.
      const time = clock.format(end).replace(/[\u202f\u00a0]/g, ' ');
      return copy.pausedUntil.replace('{time}', time);
    }

    // A pause can be chosen only once booted, with no action running, while detection runs.
    static canChoosePause(status, busy, ready) {
      return ready && !busy && [2, 12, 13, 14].includes(status);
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

  globalThis.MacStatus = MacStatus;
  globalThis.MacFocus = MacFocus;
  globalThis.MacPreferences = MacPreferences;
  if (typeof document === 'undefined') {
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
  let polling = false;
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
      await refresh();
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
  async function refresh() {
    if (polling) {
      return;
    }
    polling = true;
    try {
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
      if (activeTab === 'review' && Date.now() - lastReview > 3000) {
        await fetchReview();
      }
    } finally {
      polling = false;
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
    renderIntroduction();
    renderSettings(shown, startup);
    renderSound();
    renderDeveloper(shown);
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
    primary.textContent = copy[startup !== null ? 'starting' : canPause ? 'pauseMenu' : shown.action];
    primary.disabled = startup !== null || busy || !detectionReady ||
                       [1, 8, 9, 11].includes(state.status);
    primary.setAttribute('aria-haspopup', canPause ? 'menu' : 'false');
    primary.setAttribute('aria-expanded', canPause && pauseMenuOpen ? 'true' : 'false');
    byId('pauseChoices').hidden = !(canPause && pauseMenuOpen);
  }

  function closePauseMenu() {
    if (pauseMenuOpen) {
      pauseMenuOpen = false;
      // Focus left in a hidden menu would be lost; it goes back to the button that opened it.
      if (byId('pauseChoices').contains(document.activeElement)) {
        byId('primaryAction').focus();
      }
      render();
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
    document.addEventListener('click', (event) => {
      if (pauseMenuOpen && !byId('pauseMenu').contains(event.target)) {
        closePauseMenu();
      }
    });
  }

  // ============================================================================ Introduction

  function renderIntroduction() {
    // The introduction follows the state here once it has steps.
  }

  function showIntroductionAgain() {
    // The introduction starts again from its first step here once it has steps.
  }

  // ============================================================================ Review view

  let lastReview = 0;

  async function fetchReview() {
    lastReview = Date.now();
    try {
      await invoke('native_review');
    } catch {
      // The review keeps what it showed; the next fetch tries again.
    }
  }

  function renderReview() {
    // The review's day, tiles and chart are drawn here once it has them.
  }

  function labelReview() {
    // The review's information button is labelled here once it has one.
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

  function clearPreview() {
    // Ends the live preview's lease once the preview exists.
  }

  function labelPreview() {
    // The preview's message is set here once the preview exists.
  }

  // ============================================================================ Developer view

  function renderDeveloper(shown) {
    // The developer read-outs follow the state here once they exist.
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

  // ============================================================================ Tabs and control events

  const views = {
    focus: ['focusView', 'focusTab'],
    review: ['reviewView', 'reviewTab'],
    settings: ['settingsView', 'settingsTab'],
    developer: ['developerView', 'developerTab'],
  };

  function tab(name) {
    const target = name === 'developer' && !prefs.developer ? 'settings' : name;
    activeTab = target;
    clearPreview();
    for (const [view, [viewId, buttonId]] of Object.entries(views)) {
      byId(viewId).hidden = view !== target;
      byId(buttonId).setAttribute('aria-pressed', view === target ? 'true' : 'false');
    }
    if (target === 'review') {
      fetchReview();
    }
    render();
  }

  function onControl(payload) {
    if (payload === 'settings') {
      tab('settings');
    } else if (payload === 'open') {
      tab('focus');
    } else if (payload === 'hint_preview') {
      previewCue();
    }
    refresh();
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

  function onVisibilityOrFocus() {
    clearPreview();
    reportVisibility();
    refresh();
  }

  function attachHandlers() {
    for (const name of Object.keys(views)) {
      byId(views[name][1]).addEventListener('click', () => tab(name));
    }
    byId('language').addEventListener('click', switchLanguage);
    attachFocusHandlers();
    attachSettingsHandlers();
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
  translate();
  setInterval(refresh, 600);
  boot();
})();
