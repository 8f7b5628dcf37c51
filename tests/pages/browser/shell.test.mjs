import assert from 'node:assert/strict';
import {mkdirSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import {openPage, startBrowser} from './harness.mjs';

let session;
before(async () => {
  session = await startBrowser();
});
after(() => session.close());

const snapshot = (status, extra = {}) => ({
  value: {enabled: true, status, camera: 'Integrated Camera', hintActive: false, snoozeUntil: null,
          ...extra},
});
const commandNames = (calls) => calls.map((call) => call.command);
const connectionError = 'Die Verbindung zu Morvi ist unterbrochen. Bitte öffne die App erneut.';

describe('boot', () => {
  test('sends its commands in order and ends ready', async () => {
    const page = await openPage(session);
    assert.deepEqual(await page.commands(), [
      {command: 'system_language', args: {}},
      {command: 'set_app_locale', args: {locale: 'de', explicit: false}},
      {command: 'native_detection_settings', args: {}},
      {command: 'native_capture_allowed', args: {}},
      {command: 'native_sound_settings', args: {}},
      {command: 'alpha_hint_enabled', args: {enabled: true}},
      {command: 'native_reaction_speed', args: {speed: 1, customDelay: 0}},
      {command: 'native_control', args: {action: 'native_medium'}},
      {command: 'native_quality', args: {detail: false, fallback: true}},
      {command: 'alpha_hint_renderer', args: {native: true}},
      {command: 'alpha_hint_style',
       args: {style: 'soft-focus', intensity: 2, animation: {blur: 2.7, fadeIn: 800, fadeOut: 800}}},
      {command: 'alpha_logging', args: {enabled: false}},
      {command: 'native_snapshot', args: {}},
      {command: 'spike_state', args: {visibility: 'visible', hasFocus: true}},
    ]);
    assert.equal(await page.text('#statusChip'), 'Bereit');
    assert.equal(await page.text('#focusTitle'), 'Ein ruhiger Begleiter.');
    assert.equal(await page.page.locator('#primaryAction').isEnabled(), true);
    assert.equal(await page.page.locator('#error').isHidden(), true);
    const stored = await page.page.evaluate(() => [
      JSON.parse(localStorage.getItem('morvi.settings.v3')).visual,
      localStorage.getItem('morvi.reaction-speed.migrated.v2'),
    ]);
    assert.deepEqual(stored, [true, '1']);
    assert.deepEqual(page.errors, []);
    if (process.env.MORVI_PAGE_ARTEFACTS) {
      mkdirSync(process.env.MORVI_PAGE_ARTEFACTS, {recursive: true});
      await page.page.screenshot({path: join(process.env.MORVI_PAGE_ARTEFACTS, 'main-booted.png')});
    }
    await page.close();
  });

  test('loads only the page\'s own files, by relative path', async () => {
    const before = session.server.requests.length;
    const page = await openPage(session);
    // Chromium asks for a favicon by itself; the application's web view does not.
    const requested = session.server.requests.slice(before).filter((path) => path !== '/favicon.ico');
    // The style sheet's fonts load when text first needs them, so their place in the order varies.
    const fonts = requested.filter((path) => path.startsWith('/fonts/'));
    assert.deepEqual(requested.filter((path) => !fonts.includes(path)),
                     ['/index.html', '/mac.css', '/diagnostics.js', '/moment.js', '/mac-i18n.js',
                      '/mac.js']);
    const known = ['/fonts/instrument-sans-400-700-latin.woff2',
                   '/fonts/fraunces-100-900-italic-latin.woff2',
                   '/fonts/spline-sans-mono-300-500-latin.woff2'];
    assert.ok(fonts.every((path) => known.includes(path)), fonts.join(', '));
    await page.close();
  });

  test('takes the engine\'s detection area, speed and sound', async () => {
    const page = await openPage(session, {
      answers: {
        native_detection_settings: {value: '{"mode":"face","speed":2}'},
        native_snapshot: snapshot(12),
      },
    });
    const speed = (await page.commands()).find((call) => call.command === 'native_reaction_speed');
    assert.deepEqual(speed.args, {speed: 2, customDelay: 0});
    assert.equal(await page.text('#focusDescription'),
                 'Richte dein Gesicht zur Kamera aus. Achte auf gutes Licht.');
    await page.close();
  });

  test('shows the app starting while boot waits and drops the actions asked for meanwhile',
       async () => {
    const page = await openPage(session, {answers: {native_capture_allowed: {hold: true}}});
    await page.emit('morvi:control', 'hint_preview');
    assert.equal(await page.text('#statusChip'), 'Startet …');
    assert.equal(await page.text('#focusTitle'), 'Morvi startet.');
    assert.equal(await page.text('#focusDescription'), 'Deine Einstellungen werden vorbereitet.');
    assert.equal(await page.page.locator('#primaryAction').isDisabled(), true);
    await page.tick(12600);
    assert.match(await page.text('#focusDescription'), /^Das dauert gerade etwas länger/);
    await page.release('native_capture_allowed', {value: false});
    await page.settle();
    assert.equal(await page.text('#focusTitle'), 'Ein ruhiger Begleiter.');
    assert.equal(commandNames(await page.commands()).includes('show_visual_hint'), false);
    await page.close();
  });

  test('without the page global fails with the connection error; three polls later the chip reads —',
       async () => {
         const page = await openPage(session, {bridge: false});
         assert.equal(await page.text('#error'), connectionError);
         assert.equal(await page.text('#focusTitle'), 'Morvi konnte nicht starten.');
         await page.tick(1200);
         assert.equal(await page.text('#statusChip'), 'Kamera prüfen');
         await page.tick(600);
         assert.equal(await page.text('#statusChip'), '—');
         assert.deepEqual(page.errors, []);
         await page.close();
       });

  test('a rejected boot command fails the boot and sends nothing after it', async () => {
    const page = await openPage(session, {answers: {native_quality: {error: 'kaputt'}}});
    const names = commandNames(await page.commands());
    assert.equal(names.at(-1), 'native_quality');
    assert.equal(await page.text('#error'), connectionError);
    assert.equal(await page.page.evaluate(() => localStorage.getItem('morvi.settings.v3')), null);
    // The poll goes on and the chip follows accepted snapshots.
    await page.answer('native_snapshot', snapshot(2));
    await page.tick(600);
    assert.equal(await page.text('#statusChip'), 'Kamera prüfen');
    assert.equal(await page.text('#focusTitle'), 'Morvi konnte nicht starten.');
    await page.close();
  });
});

describe('status presentation', () => {
  const cases = [
    // [snapshot, chip, title, text or null, primary label, primary enabled, body attributes]
    [snapshot(4), 'Kamera prüfen', 'Kamerazugriff erlauben.', null, 'Kamera auswählen', true,
     {status: 'attention', hint: 'false', ring: 'idle'}],
    [snapshot(8), 'Pausiert', 'Morvi ruht.', 'Nach dem Aufwachen setzt Morvi die Erkennung fort.',
     'Kamera starten', false, {status: 'paused', hint: 'false', ring: 'paused'}],
    [snapshot(9, {performance: {startupStage: 3}}), 'Startet …', 'Die Erkennung startet.',
     'Das Kamerabild ist da. Morvi bereitet die erste Auswertung vor.', 'Wird vorbereitet …', false,
     {status: 'waiting', hint: 'false', ring: 'idle'}],
    [snapshot(9, {performance: {startupStage: 2}}), 'Startet …', 'Die Kamera startet.', null,
     'Wird vorbereitet …', false, {status: 'waiting', hint: 'false', ring: 'idle'}],
    [snapshot(2, {hintActive: true}), 'Aktiv', 'Ein Moment für dich.', null, 'Pausieren ▾', true,
     {status: 'active', hint: 'true', ring: 'active'}],
    [snapshot(13), 'Unsicher', 'Unsicher', 'Deine Hand ist noch nicht eindeutig erkennbar.',
     'Pausieren ▾', true, {status: 'uncertain', hint: 'false', ring: 'uncertain'}],
    [snapshot(3), 'Pausiert', 'Pausiert.', null, 'Fortsetzen', true,
     {status: 'paused', hint: 'false', ring: 'paused'}],
  ];
  for (const [answer, chip, title, text, label, enabled, body] of cases) {
    test(`status ${answer.value.status} ${JSON.stringify(answer.value.performance ?? {})}`,
         async () => {
           const page = await openPage(session, {answers: {native_snapshot: answer}});
           assert.equal(await page.text('#statusChip'), chip);
           assert.equal(await page.text('#focusTitle'), title);
           if (text !== null) {
             assert.equal(await page.text('#focusDescription'), text);
           }
           assert.equal(await page.text('#primaryAction'), label);
           assert.equal(await page.page.locator('#primaryAction').isEnabled(), enabled);
           // Without the introduction showing, its attribute stays empty; the page is on screen.
           assert.deepEqual(await page.page.evaluate(() => ({...document.body.dataset})),
                            {...body, onboarding: '', visibility: 'visible'});
           await page.close();
         });
  }

  test('after 13 s of camera start-up the slow-start text shows, but not for the camera choice',
       async () => {
         const starting = await openPage(session, {answers: {native_snapshot: snapshot(1)}});
         const choosing = await openPage(session, {answers: {native_snapshot: snapshot(11)}});
         await starting.tick(13000);
         await choosing.tick(13000);
         assert.equal(await starting.text('#focusTitle'), 'Die Kamera startet.');
         assert.equal(await starting.text('#focusDescription'),
                      'Das dauert gerade etwas länger. Prüfe, ob ein Kameradialog auf deine Antwort wartet.');
         assert.equal(await choosing.text('#focusTitle'), 'Deine Kamera wählen.');
         assert.equal(await choosing.text('#focusDescription'),
                      'Wähle im Kamerafenster die Kamera, die du verwenden möchtest.');
         await starting.close();
         await choosing.close();
       });
});

describe('snapshot poll', () => {
  test('two failures show nothing, the third shows the connection error and the chip —',
       async () => {
         const page = await openPage(session);
         const failure = {error: 'Bridge gone'};
         // Answers that are no snapshot neither reset nor count the failures.
         await page.answer('native_snapshot',
                           [failure, failure, {value: {}}, {value: {status: '2'}}, failure,
                            snapshot(2)]);
         await page.tick(2400);
         assert.equal(await page.page.locator('#error').isHidden(), true);
         assert.equal(await page.text('#statusChip'), 'Bereit');
         await page.tick(600);
         assert.equal(await page.text('#error'), connectionError);
         assert.equal(await page.text('#statusChip'), '—');
         // An accepted snapshot rewrites the chip; the error line stays.
         await page.tick(600);
         assert.equal(await page.text('#statusChip'), 'Aktiv');
         assert.equal(await page.text('#error'), connectionError);
         await page.close();
       });

  test('a poll in flight makes the next ones skip, not queue', async () => {
    const page = await openPage(session);
    await page.answer('native_snapshot', {hold: true});
    await page.tick(1800);
    const polls = async () =>
      commandNames(await page.commands()).filter((name) => name === 'native_snapshot').length;
    assert.equal(await polls(), 2);
    await page.release('native_snapshot', snapshot(2));
    await page.tick(600);
    assert.equal(await polls(), 3);
    assert.equal(await page.text('#statusChip'), 'Aktiv');
    await page.close();
  });
});

describe('control events and keys', () => {
  const visibleView = (page) =>
    page.page.evaluate(() => ['focusView', 'reviewView', 'settingsView', 'developerView'].filter(
                                 (id) => !document.getElementById(id).hidden));
  const pressedTab = (page) =>
    page.page.evaluate(() => [...document.querySelectorAll('nav button[aria-pressed="true"]')].map(
                                 (button) => button.id));
  const pollCount = async (page) =>
    commandNames(await page.commands()).filter((name) => name === 'native_snapshot').length;

  test('"settings" opens the settings, "native_stop" only polls, "open" returns to focus',
       async () => {
         const page = await openPage(session);
         assert.deepEqual(await visibleView(page), ['focusView']);
         let polls = await pollCount(page);
         await page.emit('morvi:control', 'settings');
         assert.deepEqual(await visibleView(page), ['settingsView']);
         assert.deepEqual(await pressedTab(page), ['settingsTab']);
         assert.equal(await pollCount(page), ++polls);
         await page.emit('morvi:control', 'native_stop');
         assert.deepEqual(await visibleView(page), ['settingsView']);
         assert.equal(await pollCount(page), ++polls);
         await page.emit('morvi:control', 'open');
         assert.deepEqual(await visibleView(page), ['focusView']);
         assert.equal(await pollCount(page), ++polls);
         await page.close();
       });

  test('a failed boot before the listener never receives control events', async () => {
    const page = await openPage(session, {answers: {set_app_locale: {error: 'Unbekannte Sprache'}}});
    await page.emit('morvi:control', 'settings');
    assert.deepEqual(await visibleView(page), ['focusView']);
    await page.close();
  });

  test('"hint_preview" shows a cue with the current settings', async () => {
    const page = await openPage(session);
    await page.emit('morvi:control', 'hint_preview');
    const cue = (await page.commands()).find((call) => call.command === 'show_visual_hint');
    assert.deepEqual(cue.args,
                     {style: 'soft-focus', intensity: 2, animation: {blur: 2.7, fadeIn: 800, fadeOut: 800}});
    await page.close();
  });

  for (const chord of ['Control+Comma', 'Meta+Comma']) {
    test(`${chord} opens the settings`, async () => {
      const page = await openPage(session);
      await page.page.keyboard.press(chord);
      assert.deepEqual(await visibleView(page), ['settingsView']);
      assert.deepEqual(await pressedTab(page), ['settingsTab']);
      await page.close();
    });
  }

  test('the tab buttons switch views; the developer tab stays hidden without developer mode',
       async () => {
         const page = await openPage(session);
         await page.page.click('#reviewTab');
         assert.deepEqual(await visibleView(page), ['reviewView']);
         assert.ok(commandNames(await page.commands()).includes('native_review'));
         assert.equal(await page.page.locator('#developerTab').isHidden(), true);
         await page.close();
       });
});

describe('tab changes', () => {
  // Every view is taller than this window, so a position carried over would show.
  const viewport = {width: 680, height: 420};
  const scrolled = (page) => page.page.evaluate(() => window.scrollY);
  const toBottom = (page) => page.page.evaluate(() => {
    window.scrollTo(0, document.documentElement.scrollHeight);
    return window.scrollY;
  });
  const cases = [
    // [how, from, to, change]
    ['a click', 'settings', 'developer', (page) => page.page.click('#developerTab')],
    ['a click', 'developer', 'review', (page) => page.page.click('#reviewTab')],
    ['Enter on a tab', 'settings', 'focus', async (page) => {
      await page.page.focus('#focusTab');
      await page.page.keyboard.press('Enter');
    }],
    ['Control+Comma', 'developer', 'settings', (page) => page.page.keyboard.press('Control+Comma')],
    ['the control event "open"', 'settings', 'focus',
     (page) => page.emit('morvi:control', 'open')],
    ['the control event "settings"', 'review', 'settings',
     (page) => page.emit('morvi:control', 'settings')],
  ];
  for (const [how, from, to, change] of cases) {
    test(`${how} from the ${from} view scrolled down opens the ${to} view at its top`,
         async () => {
           const page = await openPage(session, {
             viewport,
             storage: {'morvi.settings.v3': JSON.stringify({developer: true})},
             answers: {native_snapshot: snapshot(2)},
           });
           await page.page.click(`#${from}Tab`);
           await page.settle();
           assert.ok(await toBottom(page) > 0, `the ${from} view scrolls`);
           await change(page);
           await page.settle();
           assert.equal(await page.page.locator(`#${to}View`).isVisible(), true);
           assert.ok(await page.page.evaluate(
                         () => document.documentElement.scrollHeight > window.innerHeight),
                     `the ${to} view is taller than the window`);
           assert.equal(await scrolled(page), 0);
           await page.close();
         });
  }
});

test('the close hint shows for the first load only', async () => {
  const page = await openPage(session);
  assert.equal(await page.page.locator('#closeHint').isVisible(), true);
  assert.equal(await page.page.evaluate(() => localStorage.getItem('morvi.close-hint.v1')), 'seen');
  await page.page.click('#settingsTab');
  await page.page.click('#focusTab');
  assert.equal(await page.page.locator('#closeHint').isVisible(), true);
  await page.page.reload();
  await page.settle();
  assert.equal(await page.page.locator('#closeHint').isHidden(), true);
  await page.close();
});

test('window focus and visibility changes report and poll; blur only reports', async () => {
  const page = await openPage(session);
  const sentBy = async (target, event) => {
    const before = (await page.commands()).length;
    await page.page.evaluate(([t, e]) => (t === 'window' ? window : document).dispatchEvent(new Event(e)),
                             [target, event]);
    await page.settle();
    return (await page.commands()).slice(before);
  };
  // Both also end the live preview's lease.
  assert.deepEqual(commandNames(await sentBy('window', 'focus')),
                   ['native_preview', 'spike_state', 'native_snapshot']);
  assert.deepEqual(commandNames(await sentBy('document', 'visibilitychange')),
                   ['native_preview', 'spike_state', 'native_snapshot']);
  const blur = await sentBy('window', 'blur');
  assert.deepEqual(commandNames(blur), ['spike_state']);
  assert.deepEqual(Object.keys(blur[0].args), ['visibility', 'hasFocus']);
  await page.close();
});
