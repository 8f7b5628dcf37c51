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
const actionError = 'Das hat nicht geklappt. Bitte versuche es erneut.';

// Opens the page booted on the settings tab.
async function openSettings(options = {}) {
  const page = await openPage(session, options);
  await page.page.locator('#settingsTab').click();
  await page.settle();
  return page;
}

// The calls made from now on.
async function mark(page) {
  const before = (await page.commands()).length;
  return async () => (await page.commands()).slice(before);
}

const storedSettings = (page) =>
  page.page.evaluate(() => JSON.parse(localStorage.getItem('morvi.settings.v3')));
const element = (page, selector) => page.page.locator(selector);

// Moves a range to `value` as a drag does: input events while held, change on release.
function drag(page, selector, value) {
  return page.page.locator(selector).evaluate((range, to) => {
    range.value = String(to);
    range.dispatchEvent(new Event('input', {bubbles: true}));
  }, value);
}
async function release(page, selector) {
  await page.page.locator(selector).evaluate((range) => {
    range.dispatchEvent(new Event('change', {bubbles: true}));
  });
  await page.settle();
}

describe('detection', () => {
  test('the face area goes to the engine; a rejection snaps the select back', async () => {
    const page = await openSettings({
      answers: {native_detection_mode: [{value: null}, {error: 'Invalid detection mode'}]},
    });
    assert.equal(await page.text('#speedNote'),
                 'Finger nahe am Mund. Etwa 2,4 Sekunden · erinnert bei längerem Verweilen.');
    const since = await mark(page);
    await element(page, '#detectionMode').selectOption('face');
    await page.settle();
    assert.deepEqual(await since(), [
      {command: 'native_detection_mode', args: {mode: 'face'}},
      {command: 'native_preview', args: {enabled: false}},
      {command: 'native_snapshot', args: {}},
    ]);
    assert.equal(await page.text('#speedNote'),
                 'Handnähe am Gesicht. Nähe und Berührung sind nicht sicher zu trennen. ' +
                     'Etwa 2,4 Sekunden · erinnert bei längerem Verweilen.');

    const rejected = await mark(page);
    await element(page, '#detectionMode').selectOption('mouth');
    await page.settle();
    // The area is the engine's own: no preference rollback follows.
    assert.deepEqual((await rejected()).map((call) => call.command), ['native_detection_mode']);
    assert.equal(await element(page, '#detectionMode').inputValue(), 'face');
    assert.equal(await page.text('#error'), actionError);
    await page.close();
  });

  test('a speed button sets the speed and ends an own delay', async () => {
    const page = await openSettings({
      storage: {'morvi.settings.v3': JSON.stringify({customDelay: true, delay: 3}),
                'morvi.reaction-speed.migrated.v2': '1'},
    });
    assert.equal(await page.text('#speedNote'),
                 'Finger nahe am Mund. Eine eigene Reaktionszeit ist aktiv. ' +
                     'Eine Zeitstufe setzt sie zurück.');
    assert.equal(await element(page, '#speedBalanced').getAttribute('aria-pressed'), 'true');
    const since = await mark(page);
    await element(page, '#speedBalanced').click();
    await page.settle();
    assert.deepEqual(await since(), [
      {command: 'native_reaction_speed', args: {speed: 1, customDelay: 0}},
      {command: 'native_snapshot', args: {}},
    ]);
    assert.equal((await storedSettings(page)).customDelay, false);
    assert.equal(await page.text('#speedNote'),
                 'Finger nahe am Mund. Etwa 2,4 Sekunden · erinnert bei längerem Verweilen.');

    // The pressed button without an own delay changes nothing: no command, but saved and polled.
    const again = await mark(page);
    await element(page, '#speedBalanced').click();
    await page.settle();
    assert.deepEqual((await again()).map((call) => call.command), ['native_snapshot']);

    const patient = await mark(page);
    await element(page, '#speedPatient').click();
    await page.settle();
    assert.deepEqual((await patient())[0],
                     {command: 'native_reaction_speed', args: {speed: 2, customDelay: 0}});
    assert.equal(await element(page, '#speedPatient').getAttribute('aria-pressed'), 'true');
    assert.equal(await element(page, '#speedBalanced').getAttribute('aria-pressed'), 'false');
    assert.equal((await storedSettings(page)).speed, 2);
    await page.close();
  });
});

describe('cues', () => {
  test('screen cue off disables its group, stops the preview and shows the silent note', async () => {
    const page = await openSettings();
    assert.equal(await element(page, '#silentNote').isHidden(), true);
    const since = await mark(page);
    await element(page, '#visualToggle').uncheck();
    await page.settle();
    assert.deepEqual((await since())[0], {command: 'alpha_hint_enabled', args: {enabled: false}});
    for (const control of ['#hintStyle', '#preview', '#hintIntensity']) {
      assert.equal(await element(page, control).isDisabled(), true, control);
    }
    assert.equal(await element(page, '#silentNote').isVisible(), true);

    const preview = await mark(page);
    await page.emit('morvi:control', 'hint_preview');
    assert.deepEqual((await preview()).map((call) => call.command).filter(
                         (command) => command !== 'native_snapshot'),
                     []);
    await page.close();
  });

  test('the preview button shows a cue of the chosen style and strength', async () => {
    const page = await openSettings();
    await element(page, '#hintStyle').selectOption('ambient-glow');
    await page.settle();
    const since = await mark(page);
    await element(page, '#preview').click();
    await page.settle();
    assert.deepEqual((await since())[0], {
      command: 'show_visual_hint',
      args: {style: 'ambient-glow', intensity: 2, animation: {blur: 2.7, fadeIn: 800, fadeOut: 800}},
    });
    await page.close();
  });

  test('the strength shows its label while dragged and is sent once on release', async () => {
    const page = await openSettings();
    assert.equal(await page.text('#intensityValue'), 'Mittel');
    const since = await mark(page);
    await drag(page, '#hintIntensity', 3);
    assert.equal(await page.text('#intensityValue'), 'Deutlich');
    await page.tick(1200);
    assert.equal(await element(page, '#hintIntensity').inputValue(), '3');
    await release(page, '#hintIntensity');
    const sent = (await since()).filter((call) => call.command !== 'native_snapshot');
    assert.deepEqual(sent, [{
      command: 'alpha_hint_style',
      args: {style: 'soft-focus', intensity: 3, animation: {blur: 4, fadeIn: 800, fadeOut: 800}},
    }]);
    await page.close();
  });

  test('the style names follow the page language', async () => {
    const page = await openSettings({storage: {'veld-mark.locale.v1': 'en'}});
    const names = () => element(page, '#hintStyle option').allTextContents();
    assert.deepEqual(await names(), ['Soft focus', 'Colour wash', 'Glow']);
    await element(page, '#hintStyle').selectOption('color-wash');
    await page.settle();
    await page.page.locator('#language').click();
    assert.deepEqual(await names(), ['Fokusverlust', 'Farbhauch', 'Glow']);
    assert.equal(await element(page, '#hintStyle').inputValue(), 'color-wash');
    await page.close();
  });
});

describe('sound', () => {
  test('the switch sends the whole sound setting; the test plays without keeping', async () => {
    const page = await openSettings();
    assert.equal(await element(page, '#testSound').isDisabled(), true);
    const since = await mark(page);
    await element(page, '#soundToggle').check();
    await page.settle();
    await element(page, '#testSound').click();
    await page.settle();
    assert.deepEqual((await since()).filter((call) => call.command !== 'native_snapshot'), [
      {command: 'native_sound', args: {enabled: true, preset: 1, volume: 0.35, preview: false}},
      {command: 'native_sound', args: {enabled: true, preset: 1, volume: 0.35, preview: true}},
    ]);
    await page.close();
  });

  test('the volume shows its percentage while dragged and is sent once on release', async () => {
    const page = await openSettings({
      answers: {native_sound_settings: {value: '{"enabled":true,"preset":2,"volume":0.35}'}},
    });
    assert.equal(await page.text('#soundVolumeValue'), '35%');
    const since = await mark(page);
    await drag(page, '#soundVolume', 0.45);
    await drag(page, '#soundVolume', 0.5);
    assert.equal(await page.text('#soundVolumeValue'), '50%');
    // Polls meanwhile leave the dragged range alone.
    await page.tick(1200);
    assert.equal(await page.text('#soundVolumeValue'), '50%');
    await release(page, '#soundVolume');
    assert.deepEqual((await since()).filter((call) => call.command === 'native_sound'), [
      {command: 'native_sound', args: {enabled: true, preset: 2, volume: 0.5, preview: false}},
    ]);
    assert.equal(await page.text('#soundVolumeValue'), '50%');
    await page.close();
  });

  test('a rejected sound setting snaps the controls back', async () => {
    const page = await openSettings({
      answers: {native_sound_settings: {value: '{"enabled":true,"preset":2,"volume":0.35}'},
                native_sound: {error: 'Ungültige Klangeinstellung'}},
    });
    await element(page, '#soundPreset').selectOption('4');
    await page.settle();
    assert.equal(await element(page, '#soundPreset').inputValue(), '2');
    await drag(page, '#soundVolume', 0.8);
    await release(page, '#soundVolume');
    assert.equal(await element(page, '#soundVolume').inputValue(), '0.35');
    assert.equal(await page.text('#soundVolumeValue'), '35%');
    assert.equal(await page.text('#error'), actionError);
    await page.close();
  });
});

describe('camera', () => {
  test('names the camera only once the engine reports a real one', async () => {
    const page = await openSettings();
    const cases = [
      // [camera in the snapshot, shown]
      ['', 'Noch keine Kamera gewählt'],
      ['Noch keine Kamera gewählt', 'Noch keine Kamera gewählt'],
      ['Integrated Camera: Integrated C', 'Integrated Camera: Integrated C'],
    ];
    for (const [camera, shown] of cases) {
      await page.answer('native_snapshot', snapshot(0, {camera}));
      await page.tick(600);
      assert.equal(await page.text('#settingsCamera'), shown, camera);
    }
    await page.page.locator('#language').click();
    await page.answer('native_snapshot', snapshot(0, {camera: 'Noch keine Kamera gewählt'}));
    await page.tick(600);
    assert.equal(await page.text('#settingsCamera'), 'No camera selected yet');
    await page.close();
  });

  test('"Ändern" starts the camera, except while it starts or is being chosen', async () => {
    const page = await openSettings();
    for (const [status, enabled] of [[0, true], [1, false], [2, true], [9, true], [11, false],
                                     [4, true]]) {
      await page.answer('native_snapshot', snapshot(status));
      await page.tick(600);
      assert.equal(await element(page, '#settingsChooseCamera').isEnabled(), enabled,
                   `status ${status}`);
    }
    await page.answer('native_start', {hold: true});
    const since = await mark(page);
    await element(page, '#settingsChooseCamera').click();
    assert.equal(await page.text('#settingsCameraStatus'),
                 'Einen Moment. Bestätige den Kamerazugriff, falls das System danach fragt.');
    await page.release('native_start', {value: null});
    await page.settle();
    assert.equal((await since())[0].command, 'native_start');
    assert.equal(await element(page, '#settingsCameraStatus').isHidden(), true);
    await page.close();
  });

  test('the preview switch shows its panel, off at every load', async () => {
    const page = await openSettings();
    assert.equal(await element(page, '#cameraPreviewToggle').isChecked(), false);
    assert.equal(await element(page, '#cameraPreviewPanel').isHidden(), true);
    await element(page, '#cameraPreviewToggle').check();
    assert.equal(await element(page, '#cameraPreviewPanel').isVisible(), true);
    await page.close();
  });
});

test('in a short window Tab and Shift+Tab bring each control into sight below the tab bar',
     async () => {
  // A 1024 × 600 screen less a panel and the window's title bar.
  const page = await openSettings({viewport: {width: 1024, height: 540}});
  await element(page, '#settingsTab').focus();
  // Where the focused control lies: wholly in the window with its ring (2 px drawn 3 px outside
  // it), and not under the tab bar that stays at the top unless it is one of the tabs.
  const place = () => page.page.evaluate(() => {
    const control = document.activeElement;
    if (control === document.body) {
      return null;
    }
    const box = control.getBoundingClientRect();
    const bar = document.querySelector('.tabs');
    const top = bar.contains(control) ? 0 : bar.getBoundingClientRect().bottom;
    const whole = box.top - 5 >= top && box.bottom + 5 <= window.innerHeight;
    return `${control.id || control.tagName}${whole ? '' : ` cut (${box.top}–${box.bottom})`}`;
  });
  for (const key of ['Tab', 'Shift+Tab']) {
    const reached = [];
    for (let presses = 0; presses < 30; ++presses) {
      await page.page.keyboard.press(key);
      reached.push(await place());
    }
    const cut = reached.filter((where) => where?.includes(' cut '));
    assert.deepEqual(cut, [], key);
    // The walk went down to the end of the view and back up.
    assert.ok(reached.includes('language') && reached.includes('detectionMode'), key);
  }
  await page.close();
});

describe('developer mode', () => {
  test('sits collapsed under "Erweitert"; switching it shows the developer tab and is kept',
       async () => {
         const page = await openSettings();
         assert.equal(await element(page, '#developerToggle').isVisible(), false);
         await element(page, 'details.advanced summary').click();
         const since = await mark(page);
         await element(page, '#developerToggle').check();
         await page.settle();
         assert.deepEqual((await since()).map((call) => call.command), ['native_snapshot']);
         assert.equal(await element(page, '#developerTab').isVisible(), true);
         assert.equal((await storedSettings(page)).developer, true);
         await page.close();
       });
});

test('screenshots of the settings in both languages', async () => {
  for (const locale of ['de', 'en']) {
    const page = await openSettings({storage: {'veld-mark.locale.v1': locale},
                                     answers: {native_snapshot: snapshot(2)}});
    if (process.env.MORVI_PAGE_ARTEFACTS) {
      mkdirSync(process.env.MORVI_PAGE_ARTEFACTS, {recursive: true});
      await page.page.screenshot({
        path: join(process.env.MORVI_PAGE_ARTEFACTS, `settings-${locale}.png`), fullPage: true});
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});
