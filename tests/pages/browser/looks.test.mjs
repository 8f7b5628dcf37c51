// The look of the main page's views against reference pictures taken in this harness: the
// introduction, the focus view active, during a cue and paused, and the settings. Every colour
// drift is finished and every breathing animation stands at the same moment of its cycle, so two
// pictures differ only where the drawing does. A change that is meant to alter the look brings
// new references: `MORVI_UPDATE_LOOKS=1 node --test tests/pages/browser/looks.test.mjs`.
import assert from 'node:assert/strict';
import {mkdirSync, readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {openPage, startBrowser} from './harness.mjs';

let session;
before(async () => {
  session = await startBrowser();
});
after(() => session.close());

const references = fileURLToPath(new URL('./looks', import.meta.url));
const snapshot = (status, extra = {}) => ({
  value: {enabled: true, status, camera: 'Integrated Camera', hintActive: false,
          snoozeUntil: null,
          performance: {startupStage: 3, firstAnalysisMs: 1840, frames: 0, width: 640,
                        height: 480, inferenceMs: 21, cpuPercent: 12.5, thermal: 0},
          ...extra},
});

// name → how to open and reach the view, and the moment of the breathing cycle to show (a share
// of the cycle: the same share of a 4.6-s and of a cue's 2.6-s cycle)
const views = {
  'introduction': {open: {introduction: true}, phase: 0.2},
  'focus-active': {open: {answers: {native_snapshot: snapshot(2)}}, phase: 0.44},
  'focus-cue': {open: {answers: {native_snapshot: snapshot(2, {hintActive: true})}}, phase: 0.7},
  'focus-paused': {open: {answers: {native_snapshot: snapshot(3)}}, phase: 0.2},
  'settings': {open: {answers: {native_snapshot: snapshot(2)}}, tab: '#settingsTab', phase: 0},
};

// A pixel counts as changed when one of its channels moved by more than this (of 255): above
// the rounding of one renderer, below the faintest change of the halo's colour that shows.
const CHANNEL_TOLERANCE = 4;
// The share of the window's pixels that may change that much.
const CHANGED_SHARE = 0.001;

// Stands every animation where it is at `phase` of a cycle after the page's start (so the inner
// ring keeps its lead), a millisecond on so that rounding cannot put it a step of the breath
// earlier, and ends every transition. The moment is then written into the page: each animated
// value is set on its element in place of the animation. An animated ring is drawn by the
// compositor from a layer rasterised at a scale that depends on when the picture is taken (its
// thin lines sharp or soft: thousands of pixels apart); a still one is drawn the same each time.
// Last, the fonts load.
async function standStill(page, phase) {
  await page.page.evaluate((share) => {
    const timing = ['offset', 'computedOffset', 'easing', 'composite'];
    const kebab = (name) => name.replace(/[A-Z]/g, (letter) => `-${letter.toLowerCase()}`);
    const still = [];
    for (const animation of document.getAnimations()) {
      if (animation instanceof CSSTransition) {
        animation.finish();
        continue;
      }
      animation.pause();
      animation.currentTime = share * animation.effect.getComputedTiming().duration + 1;
      const names = new Set(animation.effect.getKeyframes().flatMap(
          (frame) => Object.keys(frame).filter((key) => !timing.includes(key)).map(kebab)));
      const style = getComputedStyle(animation.effect.target);
      still.push([animation.effect.target,
                  [...names].map((name) => [name, style.getPropertyValue(name)])]);
    }
    for (const [target, values] of still) {
      target.style.setProperty('animation', 'none', 'important');
      for (const [name, value] of values) {
        target.style.setProperty(name, value, 'important');
      }
    }
    return document.fonts.ready;
  }, phase);
}

// A screenshot; one that a busy Chromium gives up on is asked for again, a few times.
async function screenshot(page) {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await page.page.screenshot();
    } catch (failure) {
      const givenUp = failure?.name === 'TimeoutError' ||
                      /unable to capture screenshot/i.test(String(failure?.message));
      if (!givenUp || attempt === 3) {
        throw failure;
      }
    }
  }
}

// The picture of the view stood still at `phase`, and only of that: an animation or transition
// that starts, a font or an answer that lands after the view was stood still (which a busy machine
// can delay past one picture) changes the next picture, so the view is stood still and taken
// again until two pictures in a row are the same.
async function stillPicture(page, phase, name) {
  let previous = null;
  for (let round = 0; round < 10; round += 1) {
    await standStill(page, phase);
    const picture = await screenshot(page);
    if (previous !== null && picture.equals(previous)) {
      return picture;
    }
    previous = picture;
  }
  assert.fail(`${name}: still changing after ten pictures`);
}

// How two PNG pictures of the same size differ, decoded and compared in a blank page.
async function difference(first, second) {
  const page = await session.browser.newPage();
  const result = await page.evaluate(async ([a, b, tolerance]) => {
    const pixels = async (base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      return context.getImageData(0, 0, bitmap.width, bitmap.height);
    };
    const [x, y] = await Promise.all([pixels(a), pixels(b)]);
    if (x.width !== y.width || x.height !== y.height) {
      return {size: `${x.width}×${x.height} against ${y.width}×${y.height}`};
    }
    let changed = 0;
    let largest = 0;
    let sum = 0;
    for (let at = 0; at < x.data.length; at += 4) {
      const moved = Math.max(Math.abs(x.data[at] - y.data[at]),
                             Math.abs(x.data[at + 1] - y.data[at + 1]),
                             Math.abs(x.data[at + 2] - y.data[at + 2]));
      sum += moved;
      largest = Math.max(largest, moved);
      if (moved > tolerance) {
        changed += 1;
      }
    }
    const count = x.width * x.height;
    return {changed, share: changed / count, largest, mean: sum / count};
  }, [first.toString('base64'), second.toString('base64'), CHANNEL_TOLERANCE]);
  await page.close();
  return result;
}

test('every view looks as its reference picture, the ring at the same moment of its breath',
     async () => {
  const update = process.env.MORVI_UPDATE_LOOKS === '1';
  const artefacts = process.env.MORVI_PAGE_ARTEFACTS
                        ? join(process.env.MORVI_PAGE_ARTEFACTS, 'looks') : null;
  for (const folder of [artefacts, update ? references : null].filter(Boolean)) {
    mkdirSync(folder, {recursive: true});
  }
  for (const [name, view] of Object.entries(views)) {
    const page = await openPage(session, view.open);
    await page.tick(600);
    if (view.tab) {
      await page.page.locator(view.tab).click();
      await page.tick(600);
    }
    await page.page.evaluate(() => window.scrollTo(0, 0));
    const picture = await stillPicture(page, view.phase, name);
    assert.deepEqual(page.errors, [], name);
    await page.close();
    if (artefacts) {
      writeFileSync(join(artefacts, `${name}.png`), picture);
    }
    if (update) {
      writeFileSync(join(references, `${name}.png`), picture);
      continue;
    }
    const found = await difference(readFileSync(join(references, `${name}.png`)), picture);
    assert.ok(found.share !== undefined && found.share <= CHANGED_SHARE,
              `${name}: ${JSON.stringify(found)}`);
  }
});
