// The style sheet in Chromium: the narrow layout's breakpoint, the three fonts, the breathing
// ring by state, the status chip's colours and the shared controls.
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
  value: {enabled: status !== 0, status, camera: 'Integrated Camera', hintActive: false,
          snoozeUntil: null, ...extra},
});

// The computed value of `property` (of the pseudo-element `pseudo`) for the first match.
const style = (page, selector, property, pseudo = null) =>
  page.page.locator(selector).first().evaluate(
      (element, [name, part]) => getComputedStyle(element, part).getPropertyValue(name),
      [property, pseudo]);

// A computed colour as [r, g, b] in 0–255, from "rgb(…)" or "color(srgb …)" (the form that
// color-mix computes to).
function channels(text) {
  const rgb = /^rgba?\(([\d.]+),\s*([\d.]+),\s*([\d.]+)/.exec(text);
  if (rgb) {
    return rgb.slice(1, 4).map(Number);
  }
  const srgb = /^color\(srgb ([\d.]+) ([\d.]+) ([\d.]+)/.exec(text);
  assert.ok(srgb, `not a colour: ${text}`);
  return srgb.slice(1, 4).map((value) => Number(value) * 255);
}

// The entries of a computed list such as transition-property, split at the commas outside
// parentheses.
const entries = (text) => text.split(/,\s*(?![^(]*\))/);

const hex = (text) => [1, 3, 5].map((at) => parseInt(text.slice(at, at + 2), 16));
// `share` of the first colour mixed with the second in sRGB.
const mix = (first, share, second) =>
  hex(first).map((value, index) => value * share + hex(second)[index] * (1 - share));

function assertColour(actual, expected, label) {
  const got = channels(actual);
  assert.ok(got.every((value, index) => Math.abs(value - expected[index]) <= 1),
            `${label}: ${actual}, expected rgb(${expected.map(Math.round).join(', ')})`);
}

const PAPER = '#fffcf6';

// Keeps a screenshot of the element to look at, when the run has a folder for them.
async function keep(locator, name) {
  if (process.env.MORVI_PAGE_ARTEFACTS) {
    mkdirSync(process.env.MORVI_PAGE_ARTEFACTS, {recursive: true});
    await locator.screenshot({path: join(process.env.MORVI_PAGE_ARTEFACTS, name)});
  }
}

describe('narrow windows', () => {
  const cases = [
    // [width, preview box height, column padding, tab gap]
    [560, 245, '20px', '16px'],
    [561, 280, '24px', '32px'],
    [520, 245, '20px', '16px'],
  ];
  for (const [width, box, padding, gap] of cases) {
    test(`${width} px wide`, async () => {
      const page = await openPage(session, {viewport: {width, height: 800}});
      await page.tick(600);
      await page.page.locator('#settingsTab').click();
      await page.page.locator('#cameraPreviewToggle').check();
      await page.settle();
      const height = await page.page.locator('.camera-box').evaluate(
          (element) => element.getBoundingClientRect().height);
      assert.equal(height, box);
      assert.equal(await style(page, '.page', 'padding-left'), padding);
      assert.equal(await style(page, '.page', 'padding-right'), padding);
      assert.equal(await style(page, '.tabs', 'column-gap'), gap);
      await page.close();
    });
  }
});

describe('fonts', () => {
  // The status of each font file that the pages asked for since `from` answers were given.
  const fetched = (from) => Object.fromEntries(
      session.server.responses.slice(from).filter(({path}) => path.startsWith('/fonts/'))
          .map(({path, status}) => [path, status]));
  const loadedFaces = (page) => page.page.evaluate(async () => {
    await document.fonts.ready;
    return [...document.fonts].map(
        (face) => `${face.family.replaceAll('"', '')} ${face.style} ${face.weight} ${face.status}`);
  });

  test('the body text and the introduction\'s emphasised word', async () => {
    const from = session.server.responses.length;
    const page = await openPage(session, {introduction: true,
                                          storage: {'veld-mark.locale.v1': 'en'}});
    await page.tick(600);
    assert.equal(await page.text('#onboardingTitle em'), 'sooner');
    // The mono is loaded only once a number needs it.
    assert.deepEqual(await loadedFaces(page), [
      'Instrument Sans normal 400 700 loaded',
      'Fraunces italic 400 700 loaded',
      'Spline Sans Mono normal 300 500 unloaded',
    ]);
    assert.match(await style(page, 'body', 'font-family'), /^"Instrument Sans"/);
    assert.match(await style(page, '#onboardingTitle em', 'font-family'), /^Fraunces/);
    assert.equal(await style(page, '#onboardingTitle em', 'font-style'), 'italic');
    assert.equal(await style(page, '#onboardingTitle em', 'font-weight'), '520');
    assert.equal(await page.page.evaluate(() => document.fonts.check('italic 520 16px Fraunces')),
                 true);
    assert.deepEqual(fetched(from), {
      '/fonts/instrument-sans-400-700-latin.woff2': 200,
      '/fonts/fraunces-100-900-italic-latin.woff2': 200,
    });
    await page.close();
  });

  test('read-outs and figures in the mono with tabular figures', async () => {
    const from = session.server.responses.length;
    const page = await openPage(session, {answers: {native_snapshot: snapshot(2)}});
    await page.tick(600);
    await page.page.locator('#settingsTab').click();
    await page.settle();
    assert.ok((await loadedFaces(page)).includes('Spline Sans Mono normal 300 500 loaded'));
    assert.equal(fetched(from)['/fonts/spline-sans-mono-300-500-latin.woff2'], 200);
    const numbers = ['#intensityValue', '#soundVolumeValue', '#observedTime', '.hour-labels'];
    for (const selector of numbers) {
      assert.match(await style(page, selector, 'font-family'), /^"Spline Sans Mono"/, selector);
      assert.equal(await style(page, selector, 'font-variant-numeric'), 'tabular-nums', selector);
    }
    await page.close();
  });
});

describe('breathing ring', () => {
  const ring = (page, layer = '.ring-outer') => ({
    duration: style(page, `#breathRing ${layer}`, 'animation-duration'),
    state: style(page, `#breathRing ${layer}`, 'animation-play-state'),
    colour: style(page, `#breathRing ${layer}`, 'border-top-color'),
  });

  test('active: breath green, a 4.6 s cycle, the inner ring 12 % ahead', async () => {
    const page = await openPage(session, {answers: {native_snapshot: snapshot(2)}});
    await page.tick(600);
    const outer = ring(page);
    assert.equal(await outer.duration, '4.6s');
    assert.equal(await outer.state, 'running');
    assert.equal(await style(page, '#breathRing .ring-inner', 'animation-delay'), '-0.552s');
    assert.equal(await style(page, '#breathRing .ring-halo', 'animation-play-state'), 'running');
    // Colours drift over 1.2 s of real time, which the test clock does not hold.
    await page.animationsDone();
    assert.equal(await ring(page).colour, 'rgb(168, 199, 180)');
    await page.close();
  });

  test('a cue: lavender and a 2.6 s cycle; drifting back when it ends', async () => {
    const page = await openPage(session,
                                {answers: {native_snapshot: snapshot(2, {hintActive: true})}});
    await page.tick(600);
    assert.equal(await ring(page).duration, '2.6s');
    assert.equal(await ring(page).state, 'running');
    await page.animationsDone();
    assert.equal(await ring(page).colour, 'rgb(183, 174, 200)');
    await page.answer('native_snapshot', snapshot(2));
    await page.tick(600);
    assert.equal(await ring(page).duration, '4.6s');
    // The colour drifts back in each of the ring's layers (their colour transitions), rather than
    // jumping.
    for (const [layer, drawn] of [['.ring-halo', 'color'], ['.ring-outer', 'border-color'],
                                  ['.ring-inner', 'border-color']]) {
      const transitions = {
        property: await style(page, `#breathRing ${layer}`, 'transition-property'),
        duration: await style(page, `#breathRing ${layer}`, 'transition-duration'),
        easing: await style(page, `#breathRing ${layer}`, 'transition-timing-function'),
      };
      const at = entries(transitions.property).indexOf(drawn);
      assert.ok(at >= 0, `${layer}: ${transitions.property}`);
      assert.equal(entries(transitions.duration)[at], '1.2s', layer);
      assert.equal(entries(transitions.easing)[at], 'cubic-bezier(0.33, 0, 0.2, 1)', layer);
    }
    await page.animationsDone();
    assert.equal(await ring(page).colour, 'rgb(168, 199, 180)');
    await page.close();
  });

  // The eased scale of the breath at `phase` of a cycle: --ease-breath over each half, from 0.965
  // at the start and end to 1.035 in the middle.
  const breath = (phase) => {
    const [x1, y1, x2, y2] = [0.37, 0, 0.63, 1];
    const bezier = (t, a, b) => 3 * a * t * (1 - t) ** 2 + 3 * b * t * t * (1 - t) + t ** 3;
    const x = phase <= 0.5 ? phase * 2 : (1 - phase) * 2;
    let [low, high] = [0, 1];
    for (let round = 0; round < 50; round += 1) {
      const middle = (low + high) / 2;
      [low, high] = bezier(middle, x1, x2) < x ? [middle, high] : [low, middle];
    }
    return 0.965 + 0.07 * bezier((low + high) / 2, y1, y2);
  };

  test('the breath: the eased scale of each of 50 steps a cycle, held until the next', async () => {
    const cases = [
      // [hint active, cycle in s]
      [false, 4.6],
      [true, 2.6],
    ];
    for (const [hintActive, cycle] of cases) {
      const page = await openPage(session, {answers: {native_snapshot: snapshot(2, {hintActive})}});
      await page.tick(600);
      // Phases just past a step (the moment of a step itself is left to rounding), within one and
      // just before the next; the inner ring is 12 % (six steps) ahead.
      for (const phase of [0.0001, 0.0201, 0.25, 0.4999, 0.5001, 0.7001, 0.87, 0.9999]) {
        const scales = await page.page.evaluate(([at, seconds]) => {
          const scaleOf = (layer) => {
            const element = document.querySelector(`#breathRing ${layer}`);
            for (const animation of element.getAnimations()) {
              if (animation instanceof CSSAnimation) {
                animation.pause();
                animation.currentTime = at * seconds * 1000;
              }
            }
            return new DOMMatrix(getComputedStyle(element).transform).a;
          };
          return ['.ring-halo', '.ring-outer', '.ring-inner'].map(scaleOf);
        }, [phase, cycle]);
        const held = (share) => breath(Math.floor(share * 50) / 50);
        const expected = [held(phase), held(phase), held((phase + 0.12) % 1)];
        scales.forEach((scale, layer) => {
          assert.ok(Math.abs(scale - expected[layer]) < 1e-4,
                    `${cycle} s, phase ${phase}, layer ${layer}: ${scale}, not ${expected[layer]}`);
        });
      }
      await page.close();
    }
  });

  test('paused and idle hold still; uncertain breathes in a paler lavender', async () => {
    const cases = [
      // [status, play state, colour]
      [3, 'paused', hex('#bdb8b0')],
      [0, 'paused', hex('#a8c7b4')],
      [12, 'running', mix('#b7aec8', 0.62, PAPER)],
    ];
    for (const [status, state, colour] of cases) {
      const page = await openPage(session, {answers: {native_snapshot: snapshot(status)}});
      await page.tick(600);
      await page.animationsDone();
      for (const layer of ['.ring-halo', '.ring-outer', '.ring-inner']) {
        assert.equal(await ring(page, layer).state, state, `status ${status} ${layer}`);
        assert.equal(await ring(page, layer).duration, '4.6s');
      }
      assertColour(await ring(page).colour, colour, `status ${status}`);
      await page.close();
    }
  });

  test('while starting, the dots stand in the ring instead of its layers', async () => {
    const page = await openPage(session, {answers: {native_snapshot: snapshot(9)}});
    await page.tick(600);
    assert.equal(await page.page.getAttribute('#breathRing', 'aria-busy'), 'true');
    await page.animationsDone();
    assert.equal(await style(page, '#breathRing .ring-outer', 'opacity'), '0');
    assert.equal(await style(page, '#focusLoader', 'display'), 'flex');
    assert.equal(await style(page, '#focusLoader span', 'animation-duration'), '2.8s');
    assert.deepEqual(await page.page.$$eval('#focusLoader span', (dots) =>
                         dots.map((dot) => getComputedStyle(dot).animationDelay)),
                     ['0s', '0.28s', '0.56s']);
    await page.close();
  });

  test('while the window is hidden the rings and the start-up dots rest; the poll goes on',
       async () => {
    // The window's visibility as the web view reports it to the page.
    const showWindow = (page, shown) => page.page.evaluate((visible) => {
      Object.defineProperty(document, 'visibilityState',
                            {configurable: true, get: () => (visible ? 'visible' : 'hidden')});
      document.dispatchEvent(new Event('visibilitychange'));
    }, shown);
    const cases = [
      // [what, how the page opens, what moves]
      ['focus ring', {answers: {native_snapshot: snapshot(2)}},
       '#breathRing :is(.ring-halo, .ring-outer, .ring-inner)'],
      ['a cue\'s ring', {answers: {native_snapshot: snapshot(2, {hintActive: true})}},
       '#breathRing :is(.ring-halo, .ring-outer, .ring-inner)'],
      ['start-up dots', {answers: {native_snapshot: snapshot(9)}}, '#focusLoader span'],
      ['introduction\'s ring', {introduction: true},
       '#onboardingRing :is(.ring-halo, .ring-outer, .ring-inner)'],
    ];
    for (const [what, open, moving] of cases) {
      const page = await openPage(session, open);
      await page.tick(600);
      const states = () => page.page.$$eval(
          moving, (elements) => elements.map((element) => getComputedStyle(element)
                                                              .animationPlayState));
      // Three layers, or three dots.
      const running = ['running', 'running', 'running'];
      assert.deepEqual(await states(), running, `${what}, shown`);
      await showWindow(page, false);
      const polls = (await page.calls()).length;
      await page.tick(1800);
      assert.deepEqual(await states(), ['paused', 'paused', 'paused'], `${what}, hidden`);
      assert.ok((await page.calls()).slice(polls).some((call) => call.command === 'native_snapshot'),
                `${what}: the poll goes on while hidden`);
      await showWindow(page, true);
      assert.deepEqual(await states(), running, `${what}, shown again`);
      await page.close();
    }
  });

  test('reduced motion: nothing animates or transitions; colour changes at once', async () => {
    const page = await openPage(session, {reducedMotion: 'reduce',
                                          answers: {native_snapshot: snapshot(2)}});
    await page.tick(600);
    await page.page.locator('#settingsTab').click();
    await page.page.locator('#visualToggle').click();
    await page.page.locator('#focusTab').click();
    await page.answer('native_snapshot', snapshot(3));
    await page.tick(600);
    assert.deepEqual(await page.page.evaluate(() => document.getAnimations().length), 0);
    assert.equal(await ring(page).colour, 'rgb(189, 184, 176)');
    assert.equal(await style(page, '#breathRing .ring-outer', 'transform'), 'none');
    for (const [selector, pseudo] of [['body', null], ['#visualToggle', null],
                                      ['#visualToggle', '::before'], ['.loader span', null]]) {
      assert.equal(await style(page, selector, 'animation-name', pseudo), 'none', selector);
      assert.equal(await style(page, selector, 'transition-duration', pseudo), '0s', selector);
    }
    await page.close();
  });
});

test('the status chip takes its state\'s colours; an uncertain title is haze too', async () => {
  const cases = [
    // [status, chip key, background, text]
    [0, 'ready', mix('#a8c7b4', 0.38, PAPER), hex('#1e3b34')],
    [2, 'active', mix('#a8c7b4', 0.38, PAPER), hex('#1e3b34')],
    [3, 'paused', mix('#bdb8b0', 0.7, PAPER), hex('#5e6f66')],
    [12, 'uncertain', mix('#b7aec8', 0.42, PAPER), hex('#5c4d72')],
    [4, 'attention', mix('#d9914f', 0.28, PAPER), hex('#8f4f14')],
  ];
  for (const [status, key, background, text] of cases) {
    const page = await openPage(session, {answers: {native_snapshot: snapshot(status)}});
    await page.tick(600);
    assert.equal(await page.page.getAttribute('body', 'data-status'), key);
    assertColour(await style(page, '#statusChip', 'background-color'), background, key);
    assertColour(await style(page, '#statusChip', 'color'), text, key);
    const title = await style(page, '#focusTitle', 'color');
    assertColour(title, key === 'uncertain' ? hex('#5c4d72') : hex('#1e3b34'), `${key} title`);
    await page.close();
  }
});

test('controls: disabled buttons and groups, switches, hidden beats display', async () => {
  const page = await openPage(session, {answers: {native_snapshot: snapshot(2)}});
  await page.tick(600);
  // The pause menu and the focus view have display rules of their own.
  assert.equal(await style(page, '#pauseChoices', 'display'), 'none');
  await page.page.locator('#settingsTab').click();
  await page.settle();
  assert.equal(await style(page, '#focusView', 'display'), 'none');
  // The sound is off at first: its group is disabled, its controls within it not drawn twice.
  assert.equal(await page.page.locator('#soundControls').evaluate((group) => group.disabled), true);
  assert.equal(await style(page, '#soundControls', 'opacity'), '0.48');
  for (const control of ['#soundPreset', '#soundVolume', '#testSound']) {
    assert.equal(await style(page, control, 'opacity'), '1', control);
  }
  await page.page.locator('#reviewTab').click();
  await page.settle();
  assert.equal(await page.page.locator('#reviewNext').isDisabled(), true);
  assert.equal(await style(page, '#reviewNext', 'opacity'), '0.55');
  await page.page.locator('#settingsTab').click();
  await page.animationsDone();  // the switches' 250 ms transitions
  const switches = [
    // [switch, checked, track, knob]
    ['#visualToggle', true, 'rgb(30, 59, 52)', 'matrix(1, 0, 0, 1, 19, 0)'],
    ['#soundToggle', false, 'rgb(222, 214, 201)', 'none'],
  ];
  for (const [selector, checked, track, knob] of switches) {
    assert.equal(await page.page.locator(selector).isChecked(), checked, selector);
    assert.equal(await style(page, selector, 'background-color'), track, selector);
    assert.equal(await style(page, selector, 'transform', '::before'), knob, selector);
    assert.equal(await style(page, selector, 'width'), '44px');
    assert.equal(await style(page, selector, 'width', '::before'), '19px');
  }
  // Lists are drawn in the page's palette with their own arrow, not in the system's look.
  assert.equal(await style(page, '#hintStyle', 'appearance'), 'none');
  assertColour(await style(page, '#hintStyle', 'background-color'), mix('#f4f0e7', 0.3, PAPER),
               'list');
  assert.match(await style(page, '#hintStyle', 'background-image'), /^linear-gradient/);
  await page.close();
});

test('"Erweitert" shows a chevron that turns when open, reached by Tab with a visible ring',
     async () => {
       const page = await openPage(session);
       await page.tick(600);
       await page.page.locator('#settingsTab').click();
       await page.settle();
       const summary = '.advanced summary';
       // The chevron's turn in degrees: right (-45) when closed, down (45) when open.
       const turn = () => page.page.locator(summary).evaluate((element) => {
         const matrix = new DOMMatrix(getComputedStyle(element, '::after').transform);
         return Math.round(Math.atan2(matrix.b, matrix.a) * 180 / Math.PI);
       });
       assert.equal(await style(page, summary, 'content', '::after'), '""');
       assert.equal(await style(page, summary, 'width', '::after'), '8px');
       assertColour(await style(page, summary, 'border-right-color', '::after'), hex('#5e6f66'),
                    'chevron');
       assert.equal(await style(page, summary, 'transition-property', '::after'), 'transform');
       assert.equal(await turn(), -45);
       // It stands at the row's far end, beside the label.
       const [label, chevron] = await page.page.locator(summary).evaluate((element) => {
         const row = element.getBoundingClientRect();
         const text = document.createRange();
         text.selectNodeContents(element);
         return [text.getBoundingClientRect().left - row.left,
                 row.right - parseFloat(getComputedStyle(element).paddingRight)];
       });
       assert.ok(label < 30 && chevron > 500, `label at ${label}, row content ends at ${chevron}`);

       // Keyboard: Tab reaches the summary, which shows the focus ring inside the card that
       // clips it; Enter opens it.
       await page.page.locator('#showOnboarding').focus();
       let reached = false;
       for (let presses = 0; presses < 5 && !reached; presses += 1) {
         await page.page.keyboard.press('Tab');
         reached = await page.page.locator(summary).evaluate(
             (element) => document.activeElement === element && element.matches(':focus-visible'));
       }
       assert.ok(reached, 'Tab does not reach the summary');
       assert.equal(await style(page, summary, 'outline-style'), 'solid');
       assert.equal(await style(page, summary, 'outline-width'), '2px');
       assertColour(await style(page, summary, 'outline-color'), hex('#1e3b34'), 'focus ring');
       assert.ok(parseFloat(await style(page, summary, 'outline-offset')) <= -2,
                 'the ring lies inside the clipping card');
       await keep(page.page.locator('.advanced'), 'advanced-focused-de.png');
       await page.page.keyboard.press('Enter');
       await page.animationsDone();  // the 250 ms turn
       assert.equal(await page.page.locator('.advanced').evaluate((details) => details.open), true);
       assert.equal(await page.page.locator('#developerToggle').isVisible(), true);
       assert.equal(await turn(), 45);
       await keep(page.page.locator('.advanced'), 'advanced-open-de.png');
       await page.close();
     });

describe('introduction', () => {
  test('fills the window in its palette; its ring breathes whatever the state', async () => {
    const page = await openPage(session, {introduction: true});
    await page.tick(600);
    assert.equal(await page.page.getAttribute('body', 'data-ring'), 'idle');
    for (const hidden of ['.masthead', '.tabs', '.footer', '#focusView']) {
      assert.equal(await style(page, hidden, 'display'), 'none', hidden);
    }
    assert.equal(await style(page, 'body', 'background-color'), 'rgb(243, 240, 232)');
    assert.equal(await style(page, '.page', 'padding-left'), '0px');
    assert.equal(await style(page, '#onboardingRing .ring-outer', 'animation-play-state'),
                 'running');
    assert.equal(await style(page, '#onboardingRing .ring-outer', 'border-top-color'),
                 'rgb(183, 174, 200)');
    assert.equal(await style(page, '#onboardingRing', 'width'), '220px');
    await page.close();
  });

  test('a face seen darkens the ring; when denied, the settings link leads', async () => {
    const cases = [
      // [snapshot status, authorization, clicks, kind]
      [2, 1, ['#onboardingPrimary', '#onboardingPrimary'], 'check'],
      [4, 2, ['#onboardingPrimary'], 'denied'],
    ];
    for (const [status, authorization, clicks, kind] of cases) {
      const page = await openPage(session, {
        introduction: true,
        answers: {native_snapshot: snapshot(status),
                  native_camera_authorization: {value: authorization}},
      });
      await page.tick(600);
      for (const selector of clicks) {
        await page.page.locator(selector).click();
        await page.tick(600);
      }
      assert.equal(await page.page.getAttribute('#onboarding', 'data-kind'), kind);
      await page.animationsDone();  // colours drift in
      if (kind === 'check') {
        assert.equal(await page.page.getAttribute('#onboardingRing', 'data-face'), 'true');
        assert.equal(await style(page, '#onboardingRing .ring-outer', 'border-top-color'),
                     'rgb(37, 58, 52)');
      } else {
        assert.equal(await style(page, '#onboardingSettings', 'background-color'),
                     'rgb(37, 58, 52)');
        assert.equal(await style(page, '#onboardingSettings', 'border-radius'), '14px');
        assert.equal(await style(page, '#onboardingPrimary', 'background-color'),
                     'rgba(0, 0, 0, 0)');
        assert.equal(await style(page, '#onboardingPrimary', 'font-weight'), '500');
      }
      await page.close();
    }
  });
});
