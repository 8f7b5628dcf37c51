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
// 21:05 in Berlin on the test clock's day.
const SNOOZE_END = Date.parse('2026-03-02T20:05:00Z');

async function screenshot(page, name) {
  if (process.env.MORVI_PAGE_ARTEFACTS) {
    mkdirSync(process.env.MORVI_PAGE_ARTEFACTS, {recursive: true});
    await page.page.screenshot({path: join(process.env.MORVI_PAGE_ARTEFACTS, name)});
  }
}

// The calls made from now on.
async function mark(page) {
  const before = (await page.commands()).length;
  return async () => (await page.commands()).slice(before);
}

const primary = (page) => page.page.locator('#primaryAction');
const menuShown = (page) => page.page.locator('#pauseChoices').isVisible();

describe('pause menu', () => {
  test('opens without sending, closes by Escape, outside clicks and a second click', async () => {
    const page = await openPage(session, {answers: {native_snapshot: snapshot(2)}});
    const since = await mark(page);
    assert.equal(await page.text('#primaryAction'), 'Pausieren ▾');
    assert.equal(await primary(page).getAttribute('aria-haspopup'), 'menu');
    await primary(page).click();
    assert.equal(await menuShown(page), true);
    assert.equal(await primary(page).getAttribute('aria-expanded'), 'true');
    await screenshot(page, 'focus-menu-de.png');
    await page.page.keyboard.press('Escape');
    assert.equal(await menuShown(page), false);
    assert.equal(await primary(page).getAttribute('aria-expanded'), 'false');
    await primary(page).click();
    await page.page.locator('#focusDescription').click();
    assert.equal(await menuShown(page), false);
    await primary(page).click();
    await primary(page).click();
    assert.equal(await menuShown(page), false);
    assert.deepEqual(await since(), []);
    await page.close();
  });

  // Where the keyboard's focus is (with or without its ring), whether the menu shows, and whether
  // the button says so: "pause30 open", "primaryAction closed", "language closed".
  const where = (page) => page.page.evaluate(() => {
    const control = document.activeElement;
    const name = control === document.body ? 'nothing'
                                           : control.id + (control.matches(':focus-visible') ? ''
                                                                                            : ' (no ring)');
    const shown = !document.getElementById('pauseChoices').hidden;
    const said = document.getElementById('primaryAction').getAttribute('aria-expanded') === 'true';
    return `${name} ${shown ? 'open' : 'closed'}${shown === said ? '' : ' (aria-expanded wrong)'}`;
  });

  test('by keyboard: opens onto an item, arrows go round, Escape and Tab leave it closed',
       async () => {
    const page = await openPage(session, {answers: {native_snapshot: snapshot(2)}});
    const since = await mark(page);
    await primary(page).focus();
    const steps = [
      // [key, where the focus is then]
      ['Enter', 'pause15 open'],
      ['ArrowDown', 'pause30 open'],
      ['ArrowDown', 'pause60 open'],
      ['ArrowDown', 'pause15 open'],
      ['ArrowUp', 'pause60 open'],
      ['Home', 'pause15 open'],
      ['End', 'pause60 open'],
      ['Escape', 'primaryAction closed'],
      ['Space', 'pause15 open'],
      ['Tab', 'language closed'],
      ['Shift+Tab', 'primaryAction closed'],
      ['ArrowDown', 'pause15 open'],
      ['ArrowDown', 'pause30 open'],
      ['Shift+Tab', 'primaryAction closed'],
      ['ArrowUp', 'pause60 open'],
      ['Tab', 'language closed'],
      // Closed, the items are no stops of their own.
      ['Shift+Tab', 'primaryAction closed'],
      ['Shift+Tab', 'settingsTab closed'],
      ['Tab', 'primaryAction closed'],
      ['Tab', 'language closed'],
    ];
    const reached = [];
    for (const [key] of steps) {
      await page.page.keyboard.press(key);
      reached.push([key, await where(page)]);
    }
    assert.deepEqual(reached, steps);
    assert.deepEqual(await since(), []);
    await page.close();
  });

  test('the button names its menu, the menu its button; the items are reached by arrows only',
       async () => {
    const page = await openPage(session, {answers: {native_snapshot: snapshot(2)}});
    const attributes = (selector, names) => page.page.locator(selector).evaluateAll(
        (elements, names) => elements.map((element) => names.map((name) => element.getAttribute(name))),
        names);
    assert.deepEqual(await attributes('#primaryAction', ['aria-haspopup', 'aria-controls']),
                     [['menu', 'pauseChoices']]);
    assert.deepEqual(await attributes('#pauseChoices', ['role', 'aria-labelledby']),
                     [['menu', 'primaryAction']]);
    assert.deepEqual(await attributes('#pauseChoices > *', ['role', 'tabindex']),
                     [['menuitem', '-1'], ['menuitem', '-1'], ['menuitem', '-1']]);
    // Without a menu to open, the button names none.
    await page.answer('native_snapshot', snapshot(3));
    await page.tick(600);
    assert.deepEqual(await attributes('#primaryAction', ['aria-haspopup', 'aria-controls']),
                     [['false', null]]);
    await page.close();
  });

  test('by keyboard: an item runs its snooze and the focus stays on the button', async () => {
    const page = await openPage(session, {answers: {native_snapshot: snapshot(2)}});
    const since = await mark(page);
    await primary(page).focus();
    await page.answer('native_snapshot', snapshot(3, {snoozeUntil: SNOOZE_END}));
    await page.page.keyboard.press('ArrowUp');
    await page.page.keyboard.press('ArrowUp');
    assert.equal(await where(page), 'pause30 open');
    await screenshot(page, 'focus-menu-keyboard-de.png');
    await page.page.keyboard.press('Enter');
    await page.settle();
    assert.deepEqual(await since(), [
      {command: 'native_control', args: {action: 'snooze_30'}},
      {command: 'native_snapshot', args: {}},
    ]);
    assert.equal(await page.text('#primaryAction'), 'Fortsetzen');
    assert.equal(await where(page), 'primaryAction closed');
    await page.close();
  });

  test('by pointer and keyboard together: arrows go in, a click on the button or elsewhere closes',
       async () => {
    const page = await openPage(session, {answers: {native_snapshot: snapshot(2)}});
    const since = await mark(page);
    const steps = [
      // [what is done, where the focus is then]
      ['click the button', 'primaryAction (no ring) open'],
      ['ArrowDown', 'pause15 open'],
      ['click the button', 'primaryAction (no ring) closed'],
      ['click the button', 'primaryAction (no ring) open'],
      ['Tab', 'language closed'],
      ['Shift+Tab', 'primaryAction closed'],
      ['Enter', 'pause15 open'],
      ['click the text', 'nothing closed'],
      ['click the button', 'primaryAction (no ring) open'],
      ['click the title', 'nothing closed'],
    ];
    const actions = {
      'click the button': () => primary(page).click(),
      'click the text': () => page.page.locator('#focusDescription').click(),
      'click the title': () => page.page.locator('#focusTitle').click(),
    };
    const reached = [];
    for (const [action] of steps) {
      await (actions[action] ?? (() => page.page.keyboard.press(action)))();
      reached.push([action, await where(page)]);
    }
    assert.deepEqual(reached, steps);
    assert.deepEqual(await since(), []);
    await page.close();
  });

  test('"30 Minuten" snoozes; the title names the end; "Fortsetzen" resumes', async () => {
    const page = await openPage(session, {answers: {native_snapshot: snapshot(2)}});
    const since = await mark(page);
    await primary(page).click();
    await page.answer('native_snapshot', snapshot(3, {enabled: true, snoozeUntil: SNOOZE_END}));
    await page.page.locator('#pause30').click();
    await page.settle();
    assert.deepEqual(await since(), [
      {command: 'native_control', args: {action: 'snooze_30'}},
      {command: 'native_snapshot', args: {}},
    ]);
    assert.equal(await menuShown(page), false);
    assert.equal(await page.text('#focusTitle'), 'Pausiert bis 21:05.');
    assert.equal(await page.text('#primaryAction'), 'Fortsetzen');
    await screenshot(page, 'focus-paused-de.png');

    await page.page.locator('#language').click();
    assert.equal(await page.text('#focusTitle'), 'Paused until 09:05 PM.');
    await screenshot(page, 'focus-paused-en.png');

    const resume = await mark(page);
    await page.answer('native_control', {hold: true});
    await primary(page).click();
    // While the resume runs, the start-up view replaces the pause title.
    assert.equal(await page.text('#focusTitle'), 'Starting your camera.');
    await page.release('native_control', {value: null});
    await page.settle();
    assert.deepEqual((await resume()).filter((call) => call.command !== 'set_app_locale'), [
      {command: 'native_control', args: {action: 'pause'}},
      {command: 'native_snapshot', args: {}},
    ]);
    await page.close();
  });

  test('a snooze end in the past, or none, gives the plain paused title', async () => {
    for (const snoozeUntil of [Date.parse('2026-03-02T07:59:00Z'), null]) {
      const page = await openPage(session, {answers: {native_snapshot: snapshot(3, {snoozeUntil})}});
      assert.equal(await page.text('#focusTitle'), 'Pausiert.');
      await page.close();
    }
  });

  test('a rejected snooze shows the action error', async () => {
    const page = await openPage(session, {
      answers: {native_snapshot: snapshot(2),
                native_control: [{value: null}, {error: 'Bitte zuerst eine Kamera starten'}]},
    });
    await primary(page).click();
    await page.page.locator('#pause15').click();
    await page.settle();
    assert.equal(await page.text('#error'), 'Das hat nicht geklappt. Bitte versuche es erneut.');
    await page.close();
  });
});

describe('primary action', () => {
  test('label, state and menu role follow the status', async () => {
    const page = await openPage(session);
    const cases = [
      // [status, label, enabled, aria-haspopup]
      [0, 'Kamera starten', true, 'false'],
      [1, 'Wird vorbereitet …', false, 'false'],
      [2, 'Pausieren ▾', true, 'menu'],
      [3, 'Fortsetzen', true, 'false'],
      [4, 'Kamera auswählen', true, 'false'],
      [5, 'Kamera auswählen', true, 'false'],
      [6, 'Kamera auswählen', true, 'false'],
      [8, 'Kamera starten', false, 'false'],
      [9, 'Wird vorbereitet …', false, 'false'],
      [10, 'Kamera auswählen', true, 'false'],
      [11, 'Wird vorbereitet …', false, 'false'],
      [12, 'Pausieren ▾', true, 'menu'],
      [13, 'Pausieren ▾', true, 'menu'],
      [14, 'Pausieren ▾', true, 'menu'],
    ];
    for (const [status, label, enabled, popup] of cases) {
      await page.answer('native_snapshot', snapshot(status));
      await page.tick(600);
      assert.deepEqual(
          [await page.text('#primaryAction'), await primary(page).isEnabled(),
           await primary(page).getAttribute('aria-haspopup')],
          [label, enabled, popup], `status ${status}`);
    }
    await page.close();
  });

  test('the menu closes by itself when detection stops running', async () => {
    const page = await openPage(session, {answers: {native_snapshot: snapshot(2)}});
    await primary(page).click();
    await page.answer('native_snapshot', snapshot(0));
    await page.tick(600);
    assert.equal(await menuShown(page), false);
    assert.equal(await primary(page).getAttribute('aria-expanded'), 'false');
    await page.close();
  });

  test('a start sends the cue settings and shows the start-up view while it runs', async () => {
    const page = await openPage(session, {answers: {native_start: {hold: true}}});
    await screenshot(page, 'focus-ready-de.png');
    const since = await mark(page);
    await primary(page).click();
    assert.equal(await page.text('#focusTitle'), 'Die Kamera startet.');
    assert.equal(await page.page.locator('#focusLoader').getAttribute('hidden'), null);
    assert.equal(await page.page.locator('#breathRing').getAttribute('aria-busy'), 'true');
    await page.release('native_start', {value: null});
    await page.settle();
    assert.deepEqual(await since(), [
      {command: 'native_start',
       args: {style: 'soft-focus', intensity: 2, animation: {blur: 2.7, fadeIn: 800, fadeOut: 800}}},
      {command: 'native_snapshot', args: {}},
    ]);
    assert.equal(await page.page.locator('#breathRing').getAttribute('aria-busy'), 'false');
    await page.close();
  });

  test('an active cue shows its own title and lets the ring know', async () => {
    const page = await openPage(session, {answers: {native_snapshot: snapshot(2, {hintActive: true})}});
    assert.equal(await page.text('#focusTitle'), 'Ein Moment für dich.');
    const body = await page.page.evaluate(() => ({...document.body.dataset}));
    assert.equal(body.ring, 'active');
    assert.equal(body.hint, 'true');
    await page.close();
  });
});
