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
const STOPPED = {
  value: {enabled: false, status: 0, camera: '', hintActive: false, snoozeUntil: null},
};
const CONFIG = {
  style: 'soft-focus',
  intensity: 2,
  animation: {blur: 2.7, fadeIn: 800, fadeOut: 800},
};
const DONE_KEY = 'morvi.onboarding.v1';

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

const firstLaunch = (options = {}) => openPage(session, {introduction: true, ...options});
const element = (page, selector) => page.page.locator(selector);
const shown = (page, selector) => element(page, selector).isVisible();
const progress = (page) => element(page, '#onboardingProgress').getAttribute('aria-valuetext');
const stored = (page) => page.page.evaluate((key) => localStorage.getItem(key), DONE_KEY);

async function click(page, selector) {
  await element(page, selector).click();
  await page.settle();
}

// What the introduction shows: the title, the primary button's label (null when hidden) and the
// signal line (null when hidden).
async function screen(page) {
  const optional = async (selector) => ((await shown(page, selector)) ? page.text(selector) : null);
  return {
    title: await page.text('#onboardingTitle'),
    primary: await optional('#onboardingPrimary'),
    signal: await optional('#onboardingSignal'),
  };
}

describe('welcome', () => {
  for (const [locale, title, emphasised, next] of [
    ['de', 'Früher merken. Ohne Alarm.', 'Früher', 'Weiter'],
    ['en', 'Notice sooner. Without an alarm.', 'sooner', 'Next'],
  ]) {
    test(`fills the window on a first launch (${locale})`, async () => {
      const page = await firstLaunch({storage: {'veld-mark.locale.v1': locale}});
      assert.equal(await page.text('#onboardingTitle'), title);
      assert.equal(await page.text('#onboardingTitle em'), emphasised);
      assert.equal(await progress(page), '1 / 3');
      assert.equal(await element(page, '#onboardingProgress').getAttribute('aria-valuenow'), '1');
      assert.equal(await page.text('#onboardingPrimary'), next);
      assert.equal(await element(page, '#onboardingSkip').isEnabled(), true);
      assert.equal(await page.page.evaluate(() => document.body.dataset.onboarding), 'true');
      for (const hidden of ['.tabs', '.footer', '.masthead', '#focusView', '#onboardingPoints',
                            '#onboardingIcon', '#onboardingDenied', '#onboardingSignal']) {
        assert.equal(await shown(page, hidden), false, hidden);
      }
      assert.equal(await shown(page, '#onboardingPrivacy'), true);
      await screenshot(page, `intro-welcome-${locale}.png`);
      await page.close();
    });
  }

  test('is not shown once finished', async () => {
    const page = await openPage(session);
    assert.equal(await shown(page, '#onboarding'), false);
    assert.equal(await shown(page, '#focusView'), true);
    assert.equal(await page.page.evaluate(() => document.body.dataset.onboarding), '');
    await page.close();
  });

  test('during boot shows the app starting, with skip disabled and no primary button', async () => {
    const page = await firstLaunch({answers: {system_language: {hold: true}}});
    assert.deepEqual(await screen(page),
                     {title: 'Morvi startet.', primary: null, signal: 'Wird vorbereitet …'});
    assert.equal(await page.text('#onboardingText'), 'Deine Einstellungen werden vorbereitet.');
    assert.equal(await element(page, '#onboardingSkip').isDisabled(), true);
    assert.equal(await element(page, '#onboardingRing').getAttribute('aria-busy'), 'true');
    // The loader's dots have no size of their own before the style sheet draws them.
    assert.equal(await element(page, '#onboardingLoader').getAttribute('hidden'), null);
    await page.release('system_language', {value: 'de-DE'});
    await page.settle();
    assert.deepEqual(await screen(page),
                     {title: 'Früher merken. Ohne Alarm.', primary: 'Weiter', signal: null});
    assert.equal(await element(page, '#onboardingLoader').getAttribute('hidden'), '');
    await page.close();
  });

  test('after a failed boot tells so, with no primary button', async () => {
    const page = await firstLaunch({answers: {native_quality: {error: 'kaputt'}}});
    assert.deepEqual(await screen(page),
                     {title: 'Morvi konnte nicht starten.', primary: null,
                      signal: 'Kamera prüfen'});
    assert.equal(await page.text('#onboardingText'),
                 'Die Verbindung zu Morvi ist unterbrochen. Bitte öffne die App erneut.');
    await page.close();
  });
});

describe('permission', () => {
  const cases = [
    // [authorization, kind, title, primary, points, link]
    [0, 'ask', 'Morvi braucht deine Kamera.', 'Kamera erlauben', true, false],
    [1, 'allowed', 'Die Kamera ist bereits erlaubt.', 'Weiter', true, false],
    [2, 'denied', 'Morvi braucht deine Kamera.', 'Erneut versuchen', false, true],
  ];
  for (const [authorization, kind, title, primary, points, link] of cases) {
    test(`"Weiter" with authorization ${authorization} shows the ${kind} screen`, async () => {
      const page = await firstLaunch({
        answers: {native_camera_authorization: {value: authorization}},
      });
      const since = await mark(page);
      await click(page, '#onboardingPrimary');
      assert.deepEqual(await since(), [{command: 'native_camera_authorization', args: {}},
                                       {command: 'native_camera_present', args: {}}]);
      assert.equal(await element(page, '#onboarding').getAttribute('data-kind'), kind);
      assert.deepEqual(await screen(page), {title, primary, signal: null});
      assert.equal(await progress(page), '2 / 3');
      assert.equal(await page.text('#onboardingSkip'), 'Später');
      assert.equal(await shown(page, '#onboardingIcon'), true);
      assert.equal(await shown(page, '#onboardingPoints'), points);
      assert.equal(await shown(page, '#onboardingDenied'), link);
      await screenshot(page, `intro-${kind}-de.png`);
      await page.close();
    });
  }

  test('"Überspringen" on the welcome goes to the permission too', async () => {
    const page = await firstLaunch({answers: {native_camera_authorization: {value: 0}}});
    await click(page, '#onboardingSkip');
    assert.equal(await element(page, '#onboarding').getAttribute('data-kind'), 'ask');
    await page.close();
  });

  test('a failed authorization query asks; a denied camera status overrules an allowed answer',
       async () => {
         const failed =
             await firstLaunch({answers: {native_camera_authorization: {error: 'nein'}}});
         await click(failed, '#onboardingPrimary');
         assert.equal(await element(failed, '#onboarding').getAttribute('data-kind'), 'ask');
         await failed.close();

         const denied = await firstLaunch({answers: {native_snapshot: snapshot(4)}});
         await click(denied, '#onboardingPrimary');
         assert.equal(await element(denied, '#onboarding').getAttribute('data-kind'), 'denied');
         await denied.close();
       });

  test('the settings link asks the shell to open the privacy settings and never navigates',
       async () => {
         const page = await firstLaunch({answers: {native_camera_authorization: {value: 2}}});
         await click(page, '#onboardingPrimary');
         const url = page.page.url();
         assert.equal(await page.text('#onboardingSettings'), 'In Einstellungen öffnen');
         const since = await mark(page);
         await click(page, '#onboardingSettings');
         assert.deepEqual(await since(), [{command: 'native_open_camera_settings', args: {}}]);
         assert.equal(page.page.url(), url);
         // A refusal changes nothing either.
         await page.answer('native_open_camera_settings', {error: 'nein'});
         await click(page, '#onboardingSettings');
         assert.equal(await shown(page, '#error'), false);
         assert.equal(page.page.url(), url);
         assert.deepEqual(page.errors, []);
         await page.close();
       });
});

describe('"Kamera erlauben"', () => {
  const cases = [
    // [snapshot after the start, screen, progress]
    [snapshot(4), {title: 'Morvi braucht deine Kamera.', primary: 'Erneut versuchen', signal: null},
     '2 / 3'],
    [STOPPED, {title: 'Morvi braucht deine Kamera.', primary: 'Kamera erlauben', signal: null},
     '2 / 3'],
    [snapshot(12),
     {title: 'Schau kurz in die Kamera', primary: null,
      signal: 'Etwas mehr Licht hilft. Ein Fenster oder eine Lampe reicht.'},
     '3 / 3'],
    [snapshot(14), {title: 'Schau kurz in die Kamera', primary: null,
                    signal: 'Die Kamera sucht dich noch …'}, '3 / 3'],
    [snapshot(2),
     {title: 'Alles klar. Morvi ist aufmerksam.', primary: 'Los geht’s', signal: null}, '3 / 3'],
  ];
  for (const [next, expected, step] of cases) {
    test(`starts the camera; status ${next.value.status} with enabled ${next.value.enabled}`,
         async () => {
           const page = await firstLaunch({answers: {native_camera_authorization: {value: 0}}});
           await click(page, '#onboardingPrimary');
           await page.answer('native_snapshot', next);
           const since = await mark(page);
           await click(page, '#onboardingPrimary');
           assert.deepEqual(await since(), [
             {command: 'native_start', args: CONFIG},
             {command: 'native_snapshot', args: {}},
           ]);
           assert.deepEqual(await screen(page), expected);
           assert.equal(await progress(page), step);
           assert.equal(await element(page, '#onboardingRing').getAttribute('data-face'),
                        next.value.status === 2 ? 'true' : 'false');
           await screenshot(page, `intro-start-${next.value.status}-de.png`);
           await page.close();
         });
  }

  test('shows the camera starting while the start runs', async () => {
    const page = await firstLaunch({
      answers: {native_camera_authorization: {value: 0}, native_start: {hold: true}},
    });
    await click(page, '#onboardingPrimary');
    await click(page, '#onboardingPrimary');
    assert.deepEqual(await screen(page),
                     {title: 'Die Kamera startet.', primary: null, signal: 'Wird vorbereitet …'});
    assert.equal(await element(page, '#onboardingSkip').isDisabled(), true);
    assert.equal(await shown(page, '#onboardingPoints'), false);
    assert.equal(await shown(page, '#onboardingIcon'), false);
    await screenshot(page, 'intro-starting-de.png');
    await page.answer('native_snapshot', snapshot(9));
    await page.release('native_start', {value: null});
    await page.settle();
    // The camera still starts: the check waits behind the start-up view.
    assert.equal(await progress(page), '3 / 3');
    assert.equal((await screen(page)).title, 'Die Kamera startet.');
    await page.answer('native_snapshot', snapshot(12));
    await page.tick(600);
    assert.equal((await screen(page)).title, 'Schau kurz in die Kamera');
    await page.close();
  });

  test('the start is judged on a snapshot asked for after it, not on a poll on its way before',
       async () => {
         const page = await firstLaunch({
           answers: {native_camera_authorization: {value: 0}, native_start: {hold: true}},
         });
         await click(page, '#onboardingPrimary');
         // A poll goes out and is slow to come back, as on a busy machine.
         await page.answer('native_snapshot', {hold: true});
         await page.tick(600);
         await click(page, '#onboardingPrimary');
         await page.answer('native_snapshot', snapshot(11));
         await page.release('native_start', {value: null});
         await page.settle();
         // The poll asked before the start answers with the state from before it.
         assert.equal(await page.release('native_snapshot', STOPPED), true);
         await page.settle();
         assert.equal(await progress(page), '3 / 3');
         await page.close();
       });

  test('a refused start stays on the permission with its button', async () => {
    const page = await firstLaunch({
      answers: {native_camera_authorization: {value: 0}, native_start: {error: 'kaputt'}},
    });
    await click(page, '#onboardingPrimary');
    await click(page, '#onboardingPrimary');
    assert.deepEqual(await screen(page),
                     {title: 'Morvi braucht deine Kamera.', primary: 'Kamera erlauben',
                      signal: null});
    assert.equal(await shown(page, '#error'), false);
    await page.close();
  });
});

describe('no camera', () => {
  // On a machine without a webcam the start opens the camera choice with an empty list; its
  // cancel stops detection. The check must not go on waiting for a camera that is not starting.
  for (const [locale, expected] of [
    ['de', {title: 'Schau kurz in die Kamera', primary: 'Erneut versuchen',
            signal: 'Prüfe die Verbindung oder wähle eine andere Kamera.'}],
    ['en', {title: 'Look at the camera', primary: 'Try again',
            signal: 'Check the connection or choose another camera.'}],
  ]) {
    test(`a cancelled camera choice in the check offers another try (${locale})`, async () => {
      const page = await firstLaunch({
        storage: {'veld-mark.locale.v1': locale},
        answers: {native_camera_authorization: {value: 1}},
      });
      await click(page, '#onboardingPrimary');
      await page.answer('native_snapshot', snapshot(11));
      await click(page, '#onboardingPrimary');
      assert.equal(await progress(page), '3 / 3');
      assert.equal((await screen(page)).primary, null, 'the choice is open');

      await page.answer('native_snapshot', STOPPED);
      await page.tick(600);
      assert.deepEqual(await screen(page), expected);
      await screenshot(page, `intro-check-stopped-${locale}.png`);

      // The try opens the choice again and the check waits for it.
      await page.answer('native_snapshot', snapshot(11));
      const since = await mark(page);
      await click(page, '#onboardingPrimary');
      assert.deepEqual(await since(), [
        {command: 'native_start', args: CONFIG},
        {command: 'native_snapshot', args: {}},
      ]);
      assert.equal(await progress(page), '3 / 3');
      assert.equal((await screen(page)).primary, null);
      await page.close();
    });
  }

  test('right after a start, status 0 with detection on still waits', async () => {
    const page = await firstLaunch({answers: {native_camera_authorization: {value: 1}}});
    await click(page, '#onboardingPrimary');
    await page.answer('native_snapshot', snapshot(0));
    await click(page, '#onboardingPrimary');
    assert.deepEqual(await screen(page), {
      title: 'Schau kurz in die Kamera',
      primary: null,
      signal: 'Die Kamera startet. Die Erkennung braucht einige Sekunden.',
    });
    await page.close();
  });
});

describe('camera step without a camera', () => {
  for (const [locale, missing, allowed, next] of [
    ['de', 'Kamera nicht verfügbar.', 'Die Kamera ist bereits erlaubt.', 'Weiter'],
    ['en', 'Camera unavailable.', 'The camera is already allowed.', 'Next'],
  ]) {
    test(`says no camera was found until one is plugged in (${locale})`, async () => {
      const page = await firstLaunch({
        storage: {'veld-mark.locale.v1': locale},
        answers: {native_camera_present: {value: false}},
      });
      await click(page, '#onboardingPrimary');
      assert.equal(await element(page, '#onboarding').getAttribute('data-kind'), 'missing');
      const text = await page.text('#onboardingText');
      assert.deepEqual(await screen(page), {title: missing, primary: next, signal: null});
      assert.match(text, locale === 'de' ? /^Prüfe die Verbindung/ : /^Check the connection/);
      await screenshot(page, `intro-missing-${locale}.png`);

      // Each snapshot asks again; a camera plugged in turns the step into the allowed one.
      await page.tick(600);
      assert.equal((await screen(page)).title, missing);
      await page.answer('native_camera_present', {value: true});
      await page.tick(600);
      assert.deepEqual(await screen(page), {title: allowed, primary: next, signal: null});
      // Found once, it is no longer asked.
      const since = await mark(page);
      await page.tick(1800);
      assert.equal((await since()).filter((call) => call.command === 'native_camera_present')
                       .length, 0);
      await page.close();
    });
  }

  test('"Weiter" still goes on: the camera choice starts', async () => {
    const page = await firstLaunch({answers: {native_camera_present: {value: false}}});
    await click(page, '#onboardingPrimary');
    const since = await mark(page);
    await page.answer('native_snapshot', snapshot(11));
    await click(page, '#onboardingPrimary');
    assert.deepEqual((await since()).filter((call) => call.command === 'native_start'),
                     [{command: 'native_start', args: CONFIG}]);
    assert.equal(await progress(page), '3 / 3');
    await page.close();
  });
});

describe('keyboard', () => {
  const focused = (page) => page.page.evaluate(() => document.activeElement.id);

  test('the control an action disabled has the focus again once it ends', async () => {
    const page = await firstLaunch({answers: {native_start: {hold: true}}});
    assert.equal(await focused(page), 'onboardingPrimary');
    await page.page.keyboard.press('Space');
    await page.settle();
    assert.equal(await progress(page), '2 / 3');
    assert.equal(await focused(page), 'onboardingPrimary');
    // The start (a camera choice, say) runs: the button is disabled and drops the focus.
    await page.page.keyboard.press('Space');
    await page.settle();
    assert.equal(await element(page, '#onboardingPrimary').isDisabled(), true);
    assert.equal(await focused(page), '');
    await page.answer('native_snapshot', STOPPED);
    await page.release('native_start', {value: null});
    await page.settle();
    assert.equal(await focused(page), 'onboardingPrimary');
    // And the keyboard goes on from there.
    await page.page.keyboard.press('Space');
    await page.settle();
    assert.equal((await page.commands()).filter((call) => call.command === 'native_start').length,
                 2);
    await page.close();
  });

  test('a control gone from the view on screen leaves the focus to the view\'s first', async () => {
    const page = await firstLaunch();
    assert.equal(await focused(page), 'onboardingPrimary');
    await page.emit('morvi:control', 'settings');
    await page.settle();
    assert.equal(await focused(page), 'detectionMode');
    await page.close();
  });

  test('a pointer press elsewhere is left alone', async () => {
    const page = await firstLaunch();
    await page.page.mouse.click(5, 300);
    await page.tick(1200);
    assert.equal(await focused(page), '');
    await page.close();
  });

  // Whether the focused control shows the keyboard's ring.
  const ring = (page) => page.page.evaluate(() => document.activeElement.matches(':focus-visible'));
  // The focused control's label, and whether it lies wholly in the window with its ring (2 px
  // drawn 3 px outside it).
  const inSight = (page) => page.page.evaluate(() => {
    const control = document.activeElement;
    const box = control.getBoundingClientRect();
    const whole = box.top - 5 >= 0 && box.bottom + 5 <= window.innerHeight;
    return `${control.textContent} ${whole ? 'in sight' : `cut (${box.top}–${box.bottom})`}`;
  });

  test('a first start has the focus on "Weiter" with its ring; "Überspringen" comes before it',
       async () => {
    const page = await firstLaunch({answers: {native_camera_authorization: {value: 0}}});
    assert.equal(await focused(page), 'onboardingPrimary');
    assert.equal(await ring(page), true);
    await page.page.keyboard.press('Shift+Tab');
    assert.equal(await focused(page), 'onboardingSkip');
    // The welcome's skip goes on to the camera step, whose own primary action takes the focus.
    await page.page.keyboard.press('Space');
    await page.settle();
    assert.equal(await progress(page), '2 / 3');
    assert.equal(await focused(page), 'onboardingPrimary');
    assert.equal(await page.text('#onboardingPrimary'), 'Kamera erlauben');
    await page.close();
  });

  for (const key of ['Enter', 'Space']) {
    test(`"Einführung erneut ansehen" by ${key}: Enter walks through each step's primary action`,
         async () => {
      const page = await openPage(session, {answers: {native_camera_authorization: {value: 0}}});
      await click(page, '#settingsTab');
      await element(page, '#showOnboarding').focus();
      await page.page.keyboard.press(key);
      await page.settle();
      assert.equal(await page.text('#onboardingTitle'), 'Früher merken. Ohne Alarm.');
      assert.equal(await focused(page), 'onboardingPrimary');
      assert.equal(await ring(page), true);
      await page.page.keyboard.press('Enter');
      await page.settle();
      assert.equal(await progress(page), '2 / 3');
      assert.equal(await focused(page), 'onboardingPrimary');
      assert.equal(await page.text('#onboardingPrimary'), 'Kamera erlauben');
      const since = await mark(page);
      await page.answer('native_snapshot', snapshot(2));
      await page.page.keyboard.press('Enter');
      await page.settle();
      assert.deepEqual((await since()).map((call) => call.command),
                       ['native_start', 'native_snapshot']);
      assert.equal(await progress(page), '3 / 3');
      assert.equal(await focused(page), 'onboardingPrimary');
      assert.equal(await page.text('#onboardingPrimary'), 'Los geht’s');
      await page.page.keyboard.press('Enter');
      await page.settle();
      assert.equal(await stored(page), 'done');
      assert.equal(await shown(page, '#focusView'), true);
      await page.close();
    });
  }

  test('by pointer the focus follows each new screen without a ring', async () => {
    const page = await openPage(session, {answers: {native_camera_authorization: {value: 0}}});
    await click(page, '#settingsTab');
    await click(page, '#showOnboarding');
    assert.equal(await focused(page), 'onboardingPrimary');
    assert.equal(await ring(page), false);
    await click(page, '#onboardingSkip');
    assert.equal(await progress(page), '2 / 3');
    assert.equal(await focused(page), 'onboardingPrimary');
    assert.equal(await ring(page), false);
    await page.close();
  });

  test('in a short window the focused primary action of each step is in sight with its ring',
       async () => {
    // A 1024 × 600 screen less a panel and the window's title bar.
    const page = await firstLaunch({
      viewport: {width: 1024, height: 540},
      answers: {native_camera_authorization: {value: 1}, native_snapshot: snapshot(2)},
    });
    assert.equal(await inSight(page), 'Weiter in sight');
    // The button keeps the focus while the camera step grows around it.
    await page.page.keyboard.press('Enter');
    await page.settle();
    assert.equal(await page.text('#onboardingTitle'), 'Die Kamera ist bereits erlaubt.');
    assert.equal(await inSight(page), 'Weiter in sight');
    await screenshot(page, 'intro-allowed-short-keyboard-de.png');
    await page.page.keyboard.press('Enter');
    await page.settle();
    assert.equal(await inSight(page), 'Los geht’s in sight');
    await page.close();
  });
});

describe('allowed camera', () => {
  test('running detection goes to the check without a second start', async () => {
    const page = await firstLaunch({answers: {native_snapshot: snapshot(2)}});
    await click(page, '#onboardingPrimary');
    const since = await mark(page);
    await click(page, '#onboardingPrimary');
    assert.deepEqual(await since(), []);
    assert.equal((await screen(page)).title, 'Alles klar. Morvi ist aufmerksam.');
    await page.close();
  });

  test('paused detection resumes, then the check', async () => {
    const page = await firstLaunch({answers: {native_snapshot: snapshot(3)}});
    await click(page, '#onboardingPrimary');
    assert.equal((await screen(page)).title, 'Die Kamera ist bereits erlaubt.');
    await page.answer('native_snapshot', snapshot(12));
    const since = await mark(page);
    await click(page, '#onboardingPrimary');
    assert.deepEqual(await since(), [
      {command: 'native_control', args: {action: 'pause'}},
      {command: 'native_snapshot', args: {}},
    ]);
    assert.equal(await progress(page), '3 / 3');
    await page.close();
  });

  test('stopped detection starts; a denied start falls back to the denied screen', async () => {
    const page = await firstLaunch();
    await click(page, '#onboardingPrimary');
    await page.answer('native_snapshot', snapshot(4));
    await click(page, '#onboardingPrimary');
    assert.equal((await page.commands()).some((call) => call.command === 'native_start'), true);
    assert.equal(await element(page, '#onboarding').getAttribute('data-kind'), 'denied');
    assert.equal(await progress(page), '2 / 3');
    await page.close();
  });
});

describe('leaving', () => {
  test('"Los geht’s" finishes for good once the face is seen', async () => {
    const page = await firstLaunch({answers: {native_snapshot: snapshot(2)}});
    await click(page, '#onboardingPrimary');
    await click(page, '#onboardingPrimary');
    await click(page, '#onboardingPrimary');
    assert.equal(await stored(page), 'done');
    assert.equal(await shown(page, '#onboarding'), false);
    assert.equal(await shown(page, '#focusView'), true);
    assert.equal(await shown(page, '.tabs'), true);
    await page.page.reload();
    await page.settle();
    assert.equal(await shown(page, '#onboarding'), false);
    await page.close();
  });

  test('"Überspringen" in the check finishes while the face is not seen', async () => {
    const page = await firstLaunch({answers: {native_snapshot: snapshot(12)}});
    await click(page, '#onboardingPrimary');
    await click(page, '#onboardingPrimary');
    assert.equal(await page.text('#onboardingSkip'), 'Überspringen');
    await click(page, '#onboardingSkip');
    assert.equal(await stored(page), 'done');
    assert.equal(await shown(page, '#focusView'), true);
    await page.close();
  });

  test('"Später" hides it for this load only', async () => {
    const page = await firstLaunch({answers: {native_camera_authorization: {value: 0}}});
    await click(page, '#onboardingPrimary');
    await click(page, '#onboardingSkip');
    assert.equal(await shown(page, '#onboarding'), false);
    assert.equal(await shown(page, '#focusView'), true);
    assert.equal(await stored(page), null);
    await page.page.reload();
    await page.settle();
    assert.equal(await page.text('#onboardingTitle'), 'Früher merken. Ohne Alarm.');
    await page.close();
  });

  test('the settings tab hides it where it was; the focus tab shows it again there', async () => {
    const page = await firstLaunch({answers: {native_camera_authorization: {value: 0}}});
    await click(page, '#onboardingPrimary');
    await page.emit('morvi:control', 'settings');
    assert.equal(await shown(page, '#onboarding'), false);
    assert.equal(await shown(page, '#settingsView'), true);
    assert.equal(await shown(page, '.tabs'), true);
    await page.emit('morvi:control', 'open');
    assert.equal(await shown(page, '#onboarding'), true);
    assert.equal(await shown(page, '#focusView'), false);
    assert.equal(await page.text('#onboardingTitle'), 'Morvi braucht deine Kamera.');
    await page.close();
  });

  test('"Einführung erneut ansehen" starts again from the welcome', async () => {
    const page = await openPage(session, {answers: {native_snapshot: snapshot(2)}});
    await click(page, '#settingsTab');
    await click(page, '#showOnboarding');
    assert.equal(await shown(page, '#onboarding'), true);
    assert.equal(await element(page, '#focusTab').getAttribute('aria-pressed'), 'true');
    assert.equal(await page.text('#onboardingTitle'), 'Früher merken. Ohne Alarm.');
    await page.close();
  });
});

test('every screen in English', async () => {
  const page = await firstLaunch({
    storage: {'veld-mark.locale.v1': 'en'},
    answers: {native_camera_authorization: {value: 0}},
  });
  await click(page, '#onboardingPrimary');
  assert.deepEqual(await screen(page),
                   {title: 'Morvi needs your camera.', primary: 'Allow camera', signal: null});
  await screenshot(page, 'intro-ask-en.png');
  await page.answer('native_snapshot', STOPPED);
  await page.answer('native_start', {hold: true});
  await click(page, '#onboardingPrimary');
  assert.deepEqual(await screen(page),
                   {title: 'Starting your camera.', primary: null, signal: 'Getting ready …'});
  await screenshot(page, 'intro-starting-en.png');
  await page.answer('native_snapshot', snapshot(0));
  await page.release('native_start', {value: null});
  await page.settle();
  assert.deepEqual(await screen(page), {
    title: 'Look at the camera',
    primary: null,
    signal: 'Your camera is starting. Detection takes a few seconds.',
  });
  await screenshot(page, 'intro-check-en.png');
  await page.answer('native_snapshot', snapshot(2));
  await page.tick(600);
  assert.deepEqual(await screen(page),
                   {title: 'All set. Morvi is attentive.', primary: 'Let\'s go', signal: null});
  await screenshot(page, 'intro-found-en.png');
  await page.answer('native_snapshot', snapshot(4));
  await page.tick(600);
  assert.deepEqual(await screen(page),
                   {title: 'Morvi needs your camera.', primary: 'Try again', signal: null});
  assert.equal(await page.text('#onboardingSettings'), 'Open in Settings');
  await screenshot(page, 'intro-denied-en.png');
  await page.close();
});
