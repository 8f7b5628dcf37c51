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

const snapshot = (status, performance = {}, extra = {}) => ({
  value: {enabled: true, status, camera: 'Integrated Camera', hintActive: false, snoozeUntil: null,
          performance, ...extra},
});
const actionError = 'Das hat nicht geklappt. Bitte versuche es erneut.';
const stored = (settings) => ({
  'morvi.settings.v3': JSON.stringify({developer: true, ...settings}),
  'morvi.reaction-speed.migrated.v2': '1',
});

// Opens the page booted with developer mode on (plus `settings`) on the developer tab.
async function openDeveloper({settings = {}, storage = {}, ...options} = {}) {
  const page = await openPage(session, {...options, storage: {...stored(settings), ...storage}});
  // A click on the tab as the page receives it: with developer mode off the tab is hidden and the
  // request opens the settings.
  await page.page.locator('#developerTab').evaluate((button) => button.click());
  await page.settle();
  return page;
}

// The calls made from now on, without the snapshot polls and the preview's lease.
async function mark(page) {
  const before = (await page.commands()).length;
  return async () => (await page.commands()).slice(before).filter(
             (call) => !['native_snapshot', 'native_preview'].includes(call.command));
}

const element = (page, selector) => page.page.locator(selector);
const readouts = (page) => page.page.evaluate(() => Object.fromEntries(
    ['actualResolution', 'analysisRate', 'analysisTime', 'cameraStartTime', 'cpuLoad', 'thermal']
        .map((id) => [id, document.getElementById(id).textContent])));
const disabled = (page, ids) => page.page.evaluate(
    (list) => list.filter((id) => document.getElementById(id).disabled), ids);

// Moves a range to `value` as a drag does, then releases it.
async function slide(page, selector, value) {
  await page.page.locator(selector).evaluate((range, to) => {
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

describe('read-outs', () => {
  test('show the snapshot\'s performance in German, "—" where nothing applies', async () => {
    const page = await openDeveloper();
    const dashes = {actualResolution: '—', analysisRate: '—', analysisTime: '—',
                    cameraStartTime: '—', cpuLoad: '—', thermal: '—'};
    assert.deepEqual(await readouts(page), dashes);

    await page.answer('native_snapshot', snapshot(2, {
      inferenceMs: 23, cpuPercent: 12.34, thermal: 1, firstAnalysisMs: 1500, width: 640,
      height: 480, frames: 40}));
    await page.tick(600);
    assert.deepEqual(await readouts(page), {
      actualResolution: '640 × 480', analysisRate: '0', analysisTime: '23 ms',
      cameraStartTime: '1,5 s', cpuLoad: '12,3 %', thermal: 'Leicht erhöht'});

    await element(page, '#language').click();
    assert.deepEqual(await readouts(page), {
      actualResolution: '640 × 480', analysisRate: '0', analysisTime: '23 ms',
      cameraStartTime: '1.5 s', cpuLoad: '12.3 %', thermal: 'Fair'});

    // Paused: no rate or analysis time; a record without start-up time or thermal state.
    await page.answer('native_snapshot', snapshot(3, {width: 0, height: 0, inferenceMs: 23,
                                                      firstAnalysisMs: null, thermal: 7}));
    await page.tick(600);
    assert.deepEqual(await readouts(page), dashes);
    await page.close();
  });

  test('the analysis rate needs two counts at least 2 s apart', async () => {
    const page = await openDeveloper();
    const rateAfter = async (frames, ms) => {
      await page.answer('native_snapshot', snapshot(2, {frames}));
      await page.tick(ms);
      return page.text('#analysisRate');
    };
    assert.equal(await rateAfter(100, 600), '0');
    assert.equal(await rateAfter(130, 1200), '0');
    // 60 frames in the 2.4 s since the first count.
    assert.equal(await rateAfter(160, 1200), '25');
    await page.close();
  });
});

describe('controls', () => {
  test('the reset sends only the changed commands, in their order, and hides the chip',
       async () => {
         const page = await openDeveloper({
           settings: {nativeCue: false, customBlur: true, blur: 6, logging: true}});
         assert.equal(await element(page, '#testValues').isVisible(), true);
         assert.equal(await page.text('#blurValue'), '6 px');
         const since = await mark(page);
         await element(page, '#developerReset').click();
         await page.settle();
         assert.deepEqual(await since(), [
           {command: 'alpha_hint_renderer', args: {native: true}},
           {command: 'alpha_hint_style',
            args: {style: 'soft-focus', intensity: 2,
                   animation: {blur: 2.7, fadeIn: 800, fadeOut: 800}}},
           {command: 'alpha_logging', args: {enabled: false}},
         ]);
         assert.equal(await element(page, '#testValues').isHidden(), true);
         assert.equal(await page.text('#blurValue'), '2,7 px');
         const kept = await page.page.evaluate(
             () => JSON.parse(localStorage.getItem('morvi.settings.v3')));
         assert.equal(kept.developer, true);
         assert.equal(kept.nativeCue, true);

         // A reset with nothing changed sends nothing; a change afterwards sends only its own.
         await element(page, '#developerReset').click();
         await page.settle();
         await element(page, '#sensitivity').selectOption('native_more');
         await page.settle();
         assert.deepEqual((await since()).slice(3),
                          [{command: 'native_control', args: {action: 'native_more'}}]);
         assert.equal(await element(page, '#testValues').isVisible(), true);
         await page.close();
       });

  test('each control sends its own change', async () => {
    const page = await openDeveloper();
    const since = await mark(page);
    await element(page, '#customDelayToggle').check();
    await page.settle();
    await slide(page, '#customDelay', 2.5);
    assert.equal(await page.text('#customDelayValue'), '2,5 s');
    await release(page, '#customDelay');
    await element(page, '#cameraQuality').selectOption('1');
    await page.settle();
    await element(page, '#fingerFallback').uncheck();
    await page.settle();
    await element(page, '#customBlurToggle').check();
    await page.settle();
    await slide(page, '#fadeIn', 1250);
    assert.equal(await page.text('#fadeInValue'), '1,25 s');
    await release(page, '#fadeIn');
    await element(page, '#loggingToggle').check();
    await page.settle();
    await element(page, '#animationPreview').click();
    await page.settle();
    const config = (blur, fadeIn) =>
        ({style: 'soft-focus', intensity: 2, animation: {blur, fadeIn, fadeOut: 800}});
    assert.deepEqual(await since(), [
      {command: 'native_reaction_speed', args: {speed: 1, customDelay: 1.2}},
      {command: 'native_reaction_speed', args: {speed: 1, customDelay: 2.5}},
      {command: 'native_quality', args: {detail: true, fallback: true}},
      {command: 'native_quality', args: {detail: true, fallback: false}},
      {command: 'alpha_hint_style', args: config(4, 800)},
      {command: 'alpha_hint_style', args: config(4, 1250)},
      {command: 'alpha_logging', args: {enabled: true}},
      {command: 'show_visual_hint', args: config(4, 1250)},
    ]);
    await page.close();
  });

  test('a refused opening of the diagnostics folder shows the page\'s own text', async () => {
    const page = await openDeveloper({
      answers: {open_diagnostics: [{value: null}, {error: 'Could not open diagnostics'}]}});
    await element(page, '#openDiagnostics').click();
    await page.settle();
    assert.equal(await element(page, '#error').isHidden(), true);
    await element(page, '#openDiagnostics').click();
    await page.settle();
    assert.equal(await page.text('#error'), actionError);
    const sent = (await page.commands()).filter((call) => call.command === 'open_diagnostics');
    assert.equal(sent.length, 2);
    await page.close();
  });
});

describe('screenshots permission', () => {
  test('the notice shows on all four tabs until "Test beenden"', async () => {
    const page = await openDeveloper({
      answers: {native_capture_set_allowed: [{value: true}, {value: false}]}});
    const since = await mark(page);
    assert.equal(await element(page, '#captureNotice').isHidden(), true);
    await element(page, '#captureToggle').check();
    await page.settle();
    for (const tab of ['#focusTab', '#reviewTab', '#settingsTab', '#developerTab']) {
      await element(page, tab).click();
      await page.settle();
      assert.equal(await element(page, '#captureNotice').isVisible(), true, tab);
    }
    assert.equal(await page.text('#captureLabel'), 'Screenshot-Test aktiv');
    assert.equal(await page.text('#captureStop'), 'Test beenden');
    await element(page, '#captureStop').click();
    await page.settle();
    assert.equal(await element(page, '#captureNotice').isHidden(), true);
    assert.equal(await element(page, '#captureToggle').isChecked(), false);
    assert.deepEqual((await since()).filter((call) => call.command !== 'native_review'), [
      {command: 'native_capture_set_allowed', args: {allowed: true}},
      {command: 'native_capture_set_allowed', args: {allowed: false}},
    ]);
    await page.close();
  });

  test('the page keeps what the shell reads back, and nothing when it refuses', async () => {
    const page = await openDeveloper({
      answers: {native_capture_set_allowed: [{value: false}, {error: 'no worker'}]}});
    await element(page, '#captureToggle').click();
    await page.settle();
    assert.equal(await element(page, '#captureToggle').isChecked(), false);
    assert.equal(await element(page, '#captureNotice').isHidden(), true);
    await element(page, '#captureToggle').click();
    await page.settle();
    assert.equal(await element(page, '#captureToggle').isChecked(), false);
    assert.equal(await page.text('#error'), actionError);
    await page.close();
  });

  test('boot reads the permission: a relaunch with screenshots allowed shows the notice',
       async () => {
         const page = await openPage(session, {answers: {native_capture_allowed: {value: true}}});
         assert.equal(await element(page, '#captureNotice').isVisible(), true);
         await page.close();
       });
});

describe('disabling', () => {
  const gated = ['captureToggle', 'customDelayToggle', 'sensitivity', 'cameraQuality',
                 'fingerFallback', 'nativeCueToggle', 'customBlurToggle', 'blur', 'fadeIn',
                 'fadeOut', 'loggingToggle', 'openDiagnostics', 'developerReset'];
  const all = [...gated, 'customDelay', 'captureStop', 'animationPreview'];

  test('the ordinary case: only the own delay and the own blur are off', async () => {
    const page = await openDeveloper();
    assert.deepEqual(await disabled(page, all), ['blur', 'customDelay']);
    await page.close();
  });

  test('each control follows its own rule', async () => {
    const cases = [
      // [name, stored settings, snapshot status, detection mode, disabled]
      ['developer mode off', {developer: false, customDelay: true}, 0, 'mouth', gated],
      ['screen cue off', {visual: false, customBlur: true}, 0, 'mouth',
       ['customDelay', 'customBlurToggle', 'blur', 'fadeIn', 'fadeOut', 'animationPreview']],
      ['a style without blur', {style: 'color-wash', customBlur: true}, 0, 'mouth',
       ['customDelay', 'customBlurToggle', 'blur']],
      ['face mode', {}, 0, 'face', ['customDelay', 'blur', 'fingerFallback']],
      ['own delay and blur on', {customDelay: true, customBlur: true}, 2, 'mouth', []],
    ];
    for (const status of [1, 8, 9, 11]) {
      cases.push([`status ${status}`, {}, status, 'mouth',
                  ['customDelay', 'blur', 'cameraQuality']]);
    }
    for (const [name, settings, status, mode, expected] of cases) {
      const page = await openDeveloper({
        settings,
        answers: {native_snapshot: snapshot(status),
                  native_detection_settings: {value: JSON.stringify({mode, speed: 1})}},
      });
      // Developer mode off keeps the tab away, but its controls still follow their rules.
      assert.deepEqual(await disabled(page, all), [...expected].sort((a, b) =>
          all.indexOf(a) - all.indexOf(b)), name);
      await page.close();
    }
  });

  test('while an action runs everything waits; before boot only the own delay stays', async () => {
    const page = await openDeveloper({
      settings: {customDelay: true}, answers: {open_diagnostics: {hold: true}}});
    await element(page, '#openDiagnostics').click();
    await page.settle();
    assert.deepEqual(await disabled(page, all), all);
    await page.release('open_diagnostics', {value: null});
    await page.settle();
    assert.deepEqual(await disabled(page, all), ['blur']);
    await page.close();

    const booting = await openPage(session, {storage: stored({customDelay: true}),
                                             answers: {system_language: {hold: true}}});
    assert.deepEqual(await disabled(booting, all),
                     ['captureToggle', 'customDelayToggle', 'sensitivity', 'nativeCueToggle',
                      'blur', 'loggingToggle', 'openDiagnostics', 'developerReset',
                      'captureStop']);
    await booting.close();
  });

  test('without an own blur the range shows the strength\'s blur', async () => {
    for (const [intensity, shown] of [[1, '1,4 px'], [2, '2,7 px'], [3, '4 px']]) {
      const page = await openDeveloper({settings: {intensity, blur: 7}});
      assert.equal(await page.text('#blurValue'), shown);
      assert.equal(await element(page, '#blur').isDisabled(), true);
      await page.close();
    }
    // A style without blur keeps sending an own blur that is already on.
    const page = await openDeveloper({settings: {style: 'color-wash', customBlur: true, blur: 7}});
    await element(page, '#animationPreview').click();
    await page.settle();
    const cue = (await page.commands()).find((call) => call.command === 'show_visual_hint');
    assert.equal(cue.args.animation.blur, 7);
    await page.close();
  });
});

test('screenshots of the developer view in both languages', async () => {
  for (const locale of ['de', 'en']) {
    const page = await openDeveloper({
      settings: {customDelay: true, delay: 2.5},
      storage: {'veld-mark.locale.v1': locale},
      answers: {native_snapshot: snapshot(2, {inferenceMs: 23, cpuPercent: 12.34, thermal: 1,
                                              firstAnalysisMs: 1500, width: 640, height: 480,
                                              frames: 400})},
    });
    if (process.env.MORVI_PAGE_ARTEFACTS) {
      mkdirSync(process.env.MORVI_PAGE_ARTEFACTS, {recursive: true});
      await page.page.screenshot({
        path: join(process.env.MORVI_PAGE_ARTEFACTS, `developer-${locale}.png`), fullPage: true});
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});
