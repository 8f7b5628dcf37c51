import assert from 'node:assert/strict';
import {mkdirSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import {coloursOf, openPage, startBrowser} from './harness.mjs';

let session;
before(async () => {
  session = await startBrowser();
});
after(() => session.close());

const overlay = (options = {}) => openPage(session, {page: 'hint-overlay.html', ...options});
const cue = (revision, extra = {}) => ({
  revision, preview_hold_ms: 1000, style: 'wash-focus', intensity: 2, held: false,
  animation: {blur: 6, fadeIn: 400, fadeOut: 400}, ...extra,
});
const styles = ['lavender-vignette', 'soft-focus', 'desaturate', 'ambient-glow', 'wash-focus',
                'color-wash'];

// The container's attributes and painted properties.
const drawn = (page) => page.page.evaluate(() => {
  const container = document.getElementById('hintOverlay');
  const style = getComputedStyle(container);
  const value = (name) => style.getPropertyValue(name).trim();
  return {
    style: container.dataset.style,
    intensity: container.dataset.intensity,
    level: value('--cue-level'),
    color: value('--cue-color'),
    blur: value('--cue-blur-max'),
    saturation: value('--cue-saturation-min'),
  };
});
// The cue commands sent since the previous call, as [command, args].
async function sentSince(page, seen) {
  const calls = await page.calls();
  const fresh = calls.slice(seen.count);
  seen.count = calls.length;
  return fresh.map(({command, args}) => [command, args]);
}

// Runs the page's clock until the cue's hold has begun: the page starts it once it has drawn the
// frame after the ready answer, which the clock's frames decide.
async function untilPainted(page, revision) {
  const painted = async () => (await page.calls())
    .some(({args}) => args?.stage === 'painted' && args.revision === revision);
  for (let ms = 0; ms < 100 && !(await painted()); ms += 1) {
    await page.tick(1);
  }
  assert.ok(await painted(), `cue ${revision}: no frame drawn in 100 ms of the page's clock`);
}

describe('the page', () => {
  test('its markup, first paint, global and listeners, from its own files only', async () => {
    const before = session.server.requests.length;
    const page = await overlay();
    const shape = await page.page.evaluate(() => {
      const container = document.getElementById('hintOverlay');
      return {
        title: document.title,
        lang: document.documentElement.lang,
        body: [...document.body.children].filter((child) => child.tagName !== 'SCRIPT')
          .map((child) => child.id),
        attributes: [container.dataset.style, container.dataset.intensity,
                     container.getAttribute('aria-hidden')],
        layers: [...container.children].map((layer) => layer.className),
        focus: [...container.querySelector('.hint-focus').children].map((child) => child.className),
        desaturation: [...container.querySelector('.hint-desaturate').children]
          .map((child) => child.className),
        combination: [...container.querySelector('.hint-combo').children].map((child) => child.className),
        combinationBlur: [...container.querySelector('.hint-combo-focus').children]
          .map((child) => child.className),
        inline: document.querySelectorAll('script:not([src]), style, [style]:not(#hintOverlay)').length,
        text: document.body.innerText.trim(),
        global: {...window.__morviHintOverlay, show: typeof window.__morviHintOverlay.show},
        listeners: ['morvi:visual-hint', 'morvi:hint-level', 'morvi:hint-cancel', 'morvi:hint-reset']
          .map((event) => window.__fakeMorvi.listenerCount(event)),
        scrolls: document.scrollingElement.scrollHeight > innerHeight,
      };
    });
    assert.deepEqual(shape, {
      title: 'Morvi Hinweis',
      lang: 'de',
      body: ['hintOverlay'],
      attributes: ['lavender-vignette', '2', 'true'],
      layers: ['hint-layer hint-vignette', 'hint-layer hint-focus', 'hint-layer hint-desaturate',
               'hint-layer hint-ambient', 'hint-layer hint-combo'],
      focus: ['hint-shade', 'hint-focus-veil'],
      desaturation: ['hint-shade', 'hint-desaturate-veil'],
      combination: ['hint-combo-focus'],
      combinationBlur: ['hint-combo-color'],
      inline: 0,
      text: '',
      global: {show: 'function', styles},
      listeners: [1, 1, 1, 1],
      scrolls: false,
    });
    assert.deepEqual(await drawn(page), {style: 'lavender-vignette', intensity: '2', level: '0',
                                         color: '0', blur: '1.000px', saturation: '1.0000'});
    const requested = session.server.requests.slice(before).filter((path) => path !== '/favicon.ico');
    assert.deepEqual(requested, ['/hint-overlay.html', '/hint-overlay.css', '/hint-overlay.js']);
    assert.deepEqual(await page.calls(), [], 'the page calls nothing before a cue');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a shell global that arrives late is still listened to, up to about 2 s', async () => {
    for (const [wait, listeners] of [[1500, 1], [2100, 0]]) {
      const page = await overlay({bridge: false});
      await page.tick(wait);
      await page.installBridge();
      await page.tick(100);
      const count = await page.page.evaluate(() => window.__fakeMorvi.listenerCount('morvi:visual-hint'));
      assert.equal(count, listeners, `bridge after ${wait} ms`);
      assert.deepEqual(page.errors, []);
      await page.close();
    }
  });
});

describe('cues', () => {
  test('a whole wash-focus cue: ready, held, painted, released after fade-in and hold', async () => {
    const page = await overlay();
    const seen = {count: 0};
    await page.emit('morvi:visual-hint', cue(1));
    assert.deepEqual(await sentSince(page, seen), [
      ['ready_visual_hint', {revision: 1, reducedMotion: false}],
      ['trace_visual_hint', {revision: 1, stage: 'held'}],
    ]);
    await untilPainted(page, 1);
    assert.deepEqual(await sentSince(page, seen), [['trace_visual_hint', {revision: 1, stage: 'painted'}]]);
    assert.deepEqual(await drawn(page), {style: 'wash-focus', intensity: '2', level: '0', color: '0',
                                         blur: '1.000px', saturation: '1.0000'});
    await page.emit('morvi:hint-level', {revision: 1, level: 0.5});
    assert.deepEqual(await drawn(page), {style: 'wash-focus', intensity: '2', level: '0.5', color: '1',
                                         blur: '1.000px', saturation: '0.7800'});
    await page.emit('morvi:hint-level', {revision: 1, level: 1});
    assert.deepEqual(await drawn(page), {style: 'wash-focus', intensity: '2', level: '1', color: '1',
                                         blur: '6.000px', saturation: '0.5600'});
    await page.tick(1399);
    assert.deepEqual(await sentSince(page, seen), []);
    await page.tick(1);
    assert.deepEqual(await sentSince(page, seen), [
      ['trace_visual_hint', {revision: 1, stage: 'release'}],
      ['complete_visual_hint', {revision: 1, reducedMotion: false}],
    ]);
    await page.emit('morvi:hint-level', {revision: 1, level: 0.25});
    assert.equal((await drawn(page)).color, '0.5');
    await page.emit('morvi:hint-reset', 1);
    assert.equal((await drawn(page)).level, '0');
    await page.tick(5000);
    assert.deepEqual(await sentSince(page, seen), []);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the shell\'s revisions decide which events count', async () => {
    const page = await overlay();
    const seen = {count: 0};
    const readies = async () => (await sentSince(page, seen))
      .filter(([command]) => command === 'ready_visual_hint').map(([, args]) => args.revision);

    await page.emit('morvi:visual-hint', cue(5));
    await page.emit('morvi:visual-hint', cue(5, {style: 'desaturate'}));
    assert.deepEqual(await readies(), [5]);
    assert.equal((await drawn(page)).style, 'wash-focus');
    await page.emit('morvi:hint-level', {revision: 4, level: 1});
    assert.equal((await drawn(page)).level, '0');
    await page.emit('morvi:hint-level', {revision: 5, level: 0.4});
    assert.equal((await drawn(page)).level, '0.4');
    await page.emit('morvi:hint-cancel', 9);
    assert.equal((await drawn(page)).level, '0');
    await page.tick(5000);
    assert.deepEqual(await sentSince(page, seen), [], 'a cancel stops the hold');
    await page.emit('morvi:visual-hint', cue(7));
    assert.deepEqual(await readies(), [], 'older than the cancel');

    // The fake shell answers ready only when told, so the cue stays entering.
    await page.answer('ready_visual_hint', {hold: true});
    await page.emit('morvi:visual-hint', cue(10, {style: 'soft-focus'}));
    await page.emit('morvi:hint-level', {revision: 10, level: 0.8});
    await page.emit('morvi:hint-reset', 10);
    assert.equal((await drawn(page)).level, '0.8', 'a reset while entering is ignored');
    await page.release('ready_visual_hint', {value: null});
    await page.settle();
    await untilPainted(page, 10);
    await page.tick(1400);
    assert.deepEqual((await sentSince(page, seen)).map(([command, args]) => [command, args.revision]), [
      ['ready_visual_hint', 10],
      ['trace_visual_hint', 10],
      ['trace_visual_hint', 10],
      ['trace_visual_hint', 10],
      ['complete_visual_hint', 10],
    ]);

    // A new cue while the old one fades out continues from its level; the old reset is stale.
    await page.answer('ready_visual_hint', {value: null});
    await page.emit('morvi:hint-level', {revision: 10, level: 0.6});
    await page.emit('morvi:visual-hint', cue(11, {style: 'color-wash'}));
    await page.emit('morvi:hint-reset', 10);
    await page.emit('morvi:hint-level', {revision: 10, level: 0.3});
    assert.deepEqual(await drawn(page), {style: 'color-wash', intensity: '2', level: '0.6', color: '0.6',
                                         blur: '4.000px', saturation: '0.7360'});
    assert.deepEqual(await readies(), [11]);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('hold timing', async () => {
    const cases = [
      // [label, payload, reduced motion, ms after the first frame until complete (null: never)]
      ['reduced motion takes 150 ms for any fade-in',
       cue(1, {animation: {blur: 6, fadeIn: 3000, fadeOut: 400}}), true, 1150],
      ['no hold and no animation', cue(1, {preview_hold_ms: 0, animation: undefined}), false, 1850],
      ['held', cue(1, {held: true}), false, null],
    ];
    for (const [label, payload, reducedMotion, completeAt] of cases) {
      const page = await overlay();
      if (reducedMotion) {
        await page.page.emulateMedia({reducedMotion: 'reduce'});
      }
      await page.emit('morvi:visual-hint', payload);
      const complete = async () => (await page.calls()).find((call) => call.command === 'complete_visual_hint');
      if (completeAt !== null) {
        await untilPainted(page, 1);
      }
      await page.tick((completeAt ?? 60000) - 1);
      assert.equal(await complete(), undefined, label);
      await page.tick(1);
      assert.deepEqual((await complete())?.args,
                       completeAt === null ? undefined : {revision: 1, reducedMotion}, label);
      const ready = (await page.calls()).find((call) => call.command === 'ready_visual_hint');
      assert.deepEqual(ready.args, {revision: 1, reducedMotion}, label);
      await page.close();
    }
  });

  test('a refused ready still ends in a complete', async () => {
    const page = await overlay({answers: {ready_visual_hint: {error: 'Hinweisfenster nicht verfügbar'}}});
    await page.page.evaluate((payload) => window.__morviHintOverlay.show(payload), cue(3));
    await page.settle();
    await untilPainted(page, 3);
    await page.tick(1400);
    assert.deepEqual((await page.calls()).map((call) => call.command),
                     ['ready_visual_hint', 'trace_visual_hint', 'trace_visual_hint',
                      'trace_visual_hint', 'complete_visual_hint']);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('layers', () => {
  // Which layers each style shows at level 0.5 (intensity 2, blur 6), with their opacity and
  // filter; every other layer is not displayed.
  const expected = {
    'lavender-vignette': {'hint-vignette': ['0.5', 'none']},
    'soft-focus': {'hint-focus': ['1', 'blur(3.5px)'], 'hint-shade': ['0.5', 'none'],
                   'hint-focus-veil': ['0.5', 'none']},
    'desaturate': {'hint-desaturate': ['1', 'saturate(0.78)'], 'hint-shade': ['0.5', 'none'],
                   'hint-desaturate-veil': ['1', 'none']},
    'ambient-glow': {'hint-ambient': ['0.5', 'none']},
    'wash-focus': {'hint-combo': ['1', 'none'], 'hint-combo-focus': ['1', 'blur(1px)'],
                   'hint-combo-color': ['1', 'none']},
    'color-wash': {'hint-vignette': ['0.5', 'none']},
  };
  const layerLooks = (page) => page.page.evaluate(() => {
    const looks = {};
    for (const element of document.querySelectorAll('#hintOverlay *')) {
      const style = getComputedStyle(element);
      const name = [...element.classList].find((token) => token !== 'hint-layer');
      if (element.checkVisibility()) {
        looks[name] = [style.opacity, style.backdropFilter];
      }
    }
    return looks;
  });
  // A coloured, detailed background under the overlay, as the screen behind the window.
  const paintBackground = (page) => page.page.evaluate(() => {
    document.documentElement.style.background =
      'repeating-linear-gradient(45deg, #1e88e5 0 40px, #fdd835 40px 80px, #43a047 80px 120px)';
    const text = document.createElement('p');
    text.textContent = 'Morvi Hinweis — Schärfe und Farbe des Hintergrunds';
    text.style.cssText = 'position:fixed;top:45%;left:40px;margin:0;font:bold 28px sans-serif;color:#111';
    document.body.prepend(text);
  });

  test('each style at level 0.5 shows its own layers (screenshots at 0.5 and 1)', async () => {
    const artefacts = process.env.MORVI_PAGE_ARTEFACTS;
    if (artefacts) {
      mkdirSync(artefacts, {recursive: true});
    }
    for (const [index, style] of styles.entries()) {
      const page = await overlay();
      await paintBackground(page);
      await page.emit('morvi:visual-hint', cue(index + 1, {style}));
      await page.emit('morvi:hint-level', {revision: index + 1, level: 0.5});
      assert.deepEqual(await layerLooks(page), expected[style], style);
      for (const level of [0.5, 1]) {
        await page.emit('morvi:hint-level', {revision: index + 1, level});
        if (artefacts) {
          await page.page.screenshot({path: join(artefacts, `hint-overlay-${style}-${level}.png`)});
        }
      }
      assert.deepEqual(page.errors, []);
      await page.close();
    }
  });

  // The colours of the page's screenshot at these points, each [red, green, blue].
  async function coloursAt(page, points, screenshotPath) {
    return coloursOf(page, await page.page.screenshot(screenshotPath ? {path: screenshotPath} : {}),
        points);
  }
  const luminance = ([red, green, blue]) => 0.2126 * red + 0.7152 * green + 0.0722 * blue;

  // A white screen shows neither a blur nor a light veil: there soft focus and desaturate show
  // through a soft, cool grey toward the edges beneath their veil.
  test('soft focus and desaturate shade the edges softly, the middle not at all', async () => {
    const [width, height] = [800, 500];
    // From the middle to the top-left corner in steps of 1 % of the gradient's radius.
    const diagonal = Array.from({length: 101}, (_, step) => [
      Math.round((width / 2 - 0.5) * (1 - step / 100)), Math.round((height / 2 - 0.5) * (1 - step / 100)),
    ]);
    const shade = luminance([28, 32, 42]);
    const paper = luminance([250, 252, 250]);
    const cases = [
      // [style, intensity, level, shade's alpha, veil's alpha]
      ['soft-focus', 1, 1, 0.16, 0.06],
      ['soft-focus', 2, 1, 0.26, 0.09],
      ['soft-focus', 3, 1, 0.36, 0.13],
      ['soft-focus', 2, 0.5, 0.13, 0.045],
      ['desaturate', 2, 1, 0.26, 0.022],
      // The desaturation layer never fades: its veil stays while the shade follows the level.
      ['desaturate', 3, 0.5, 0.18, 0.035],
    ];
    const artefacts = process.env.MORVI_PAGE_ARTEFACTS;
    for (const [index, [style, intensity, level, shadeAlpha, veilAlpha]] of cases.entries()) {
      const label = `${style} ${intensity} at ${level}`;
      const page = await overlay({viewport: {width, height}});
      await page.page.evaluate(() => {
        document.documentElement.style.background = '#fff';
      });
      await page.emit('morvi:visual-hint', cue(index + 1, {style, intensity, animation: undefined}));
      await page.emit('morvi:hint-level', {revision: index + 1, level});
      const file = artefacts && join(artefacts, `hint-overlay-shade-${style}-${intensity}-${level}.png`);
      const colours = await coloursAt(page, diagonal, file);
      const profile = colours.map(luminance);
      const veiled = (under) => (1 - veilAlpha) * under + veilAlpha * paper;

      const middle = veiled(255);
      const shaded = profile.findIndex((value) => value < middle - 1);
      assert.ok(shaded >= 50, `${label}: shaded from ${shaded} % of the radius on`);
      const corner = veiled(255 - shadeAlpha * (255 - shade));
      assert.ok(Math.abs(profile.at(-1) - corner) <= 2.5,
                `${label}: corner ${profile.at(-1).toFixed(1)}, expected ${corner.toFixed(1)}`);
      for (let step = 1; step < profile.length; step += 1) {
        const fall = profile[step - 1] - profile[step];
        assert.ok(fall >= -2 && fall <= 4, `${label}: ${fall.toFixed(1)} levels at ${step} % of the radius`);
      }
      if (style === 'soft-focus') {
        const [red, , blue] = colours.at(-1);
        assert.ok(blue - red >= 2, `${label}: a cool grey, not ${colours.at(-1)}`);
      }
      assert.deepEqual(page.errors, []);
      await page.close();
    }
  });

  // How many pixels of one row it takes to cross from a black to a white half of the screen
  // behind the overlay: 1 for a sharp edge, more the more the overlay blurs it.
  async function edgeWidth(page) {
    const png = await page.page.screenshot({clip: {x: 300, y: 400, width: 80, height: 1}});
    const row = await page.page.evaluate(async (data) => {
      const image = new Image();
      image.src = `data:image/png;base64,${data}`;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = 1;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return [...context.getImageData(0, 0, image.width, 1).data].filter((_, i) => i % 4 === 1);
    }, png.toString('base64'));
    const [dark, light] = [row[0], row.at(-1)];
    return row.filter((green) => green > dark + (light - dark) * 0.1 &&
                                 green < light - (light - dark) * 0.1).length + 1;
  }

  test('the blur styles blur what lies behind them (in a browser page)', async () => {
    const cases = [
      // [style, level, edge width at least, at most]
      ['soft-focus', 1, 10, 40],
      ['wash-focus', 0.5, 1, 4],
      ['wash-focus', 1, 10, 40],
      ['color-wash', 1, 1, 1],
    ];
    for (const [index, [style, level, least, most]] of cases.entries()) {
      const page = await overlay();
      await page.page.evaluate(() => {
        document.documentElement.style.background = 'linear-gradient(90deg, #000 0 340px, #fff 340px)';
      });
      await page.emit('morvi:visual-hint', cue(index + 1, {style}));
      await page.emit('morvi:hint-level', {revision: index + 1, level});
      const width = await edgeWidth(page);
      assert.ok(width >= least && width <= most, `${style} at ${level}: edge ${width} px wide`);
      await page.close();
    }
  });
});
