import assert from 'node:assert/strict';
import {mkdirSync} from 'node:fs';
import {join} from 'node:path';
import {setTimeout as sleep} from 'node:timers/promises';
import {after, before, describe, test} from 'node:test';

import {openPage, startBrowser} from './harness.mjs';

let session;
before(async () => {
  session = await startBrowser();
});
after(() => session.close());

const waitingText =
    'Starte die Kamera oder setze die Erkennung fort. Das Livebild erscheint nach dem Anlaufen.';
const offText = 'Die Vorschau ist ausgeblendet.';
const element = (page, selector) => page.page.locator(selector);

// Opens the page booted, with the introduction finished, on the settings tab with the preview
// switched on.
async function openPreview(options = {}) {
  const page = await openPage(session, {
    ...options, storage: {'morvi.onboarding.v1': 'done', ...options.storage}});
  await element(page, '#settingsTab').click();
  await element(page, '#cameraPreviewToggle').check();
  await page.settle();
  return page;
}

const previewCalls = async (page) =>
    (await page.calls()).filter((call) => call.command === 'native_preview');

// A JPEG of `width` × `height` drawn and encoded by the browser, as base64 without a prefix.
function makeJpeg(page, width = 640, height = 480) {
  return page.page.evaluate(([w, h]) => {
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    const context = canvas.getContext('2d');
    context.fillStyle = '#4d6b5c';
    context.fillRect(0, 0, w, h);
    context.fillStyle = '#e3c9a8';
    context.beginPath();
    context.ellipse(w / 2, h / 2, w / 6, h / 3, 0, 0, 2 * Math.PI);
    context.fill();
    return canvas.toDataURL('image/jpeg').slice('data:image/jpeg;base64,'.length);
  }, [width, height]);
}

// Coordinates exact in binary, so that the overlay's numbers compare exactly.
const mouthFrame = (image, extra = {}) => ({
  image, width: 640, height: 480, mode: 'mouth', timestamp: 101.5,
  chains: [[[0.125, 0.25], [0.25, 0.375], [0.375, 0.5]], [[0.75, 0.5]]],
  mouth: [[0.5, 0.375], [0.625, 0.4375], [0.75, 0.375]],
  center: [0.625, 0.375],
  tips: [[0.375, 0.5], [0.75, 0.5]],
  faceRegion: [[0.25, 0.25], [0.75, 0.25], [0.5, 0.75]],
  facePoints: [[0.5, 0.5]],
  nearPoints: [],
  ...extra,
});
const answerFrame = (page, frame) => page.answer('native_preview', {value: JSON.stringify(frame)});

// The overlay as [tag, attributes…] in drawing order.
const overlay = (page) => element(page, '#cameraLandmarks').evaluate((svg) => [...svg.children].map(
    (child) => [child.tagName, ...[...child.attributes].map((a) => `${a.name}=${a.value}`)]));

const frameShown = (page) =>
    page.page.evaluate(() => !document.getElementById('cameraFrame').hidden);

// Decoding runs in real time, outside the page's stopped clock: waits until `predicate` holds.
// The limit only catches a hang: a busy machine may take seconds to decode.
async function until(page, predicate) {
  const deadline = Date.now() + 30000;
  while (!(await predicate())) {
    if (Date.now() > deadline) {
      throw new Error('the preview did not get there');
    }
    await sleep(10);
  }
}

// One poll with `frame` as the answer, waiting until it is on screen.
async function showFrame(page, frame) {
  await answerFrame(page, frame);
  await page.tick(40);
  await until(page, async () => (await frameShown(page)) &&
                               (await page.page.evaluate(() => document.getElementById(
                                    'cameraImage').src.length > 0)));
}

describe('polling', () => {
  test('"{}" answers: the waiting message, then a poll every 40 ms, never two at once',
       async () => {
         const page = await openPage(session, {storage: {'morvi.onboarding.v1': 'done'}});
         await element(page, '#settingsTab').click();
         const before = (await previewCalls(page)).length;
         await element(page, '#cameraPreviewToggle').check();
         await page.settle();
         // The switch ends any earlier lease.
         assert.deepEqual((await previewCalls(page)).slice(before).map((call) => call.args),
                          [{enabled: false}]);
         assert.equal(await page.text('#cameraPreviewMessage'), waitingText);
         await page.tick(400);
         const polls = (await previewCalls(page)).slice(before + 1);
         assert.equal(polls.length, 10);
         assert.ok(polls.every((call) => call.args.enabled === true));
         assert.equal(await frameShown(page), false);
         assert.equal(await element(page, '#cameraPreviewMessage').isVisible(), true);

         await page.answer('native_preview', {hold: true});
         await page.tick(400);
         assert.equal((await previewCalls(page)).length, before + 12);
         await page.release('native_preview', {value: '{}'});
         await page.answer('native_preview', {value: '{}'});
         await page.tick(40);
         assert.equal((await previewCalls(page)).length, before + 13);
         await page.close();
       });

  test('never polls while the introduction is pending, or off the settings tab', async () => {
    const page = await openPage(session, {introduction: true});
    // The introduction hides the tabs; the settings shortcut still reaches the settings tab.
    await page.page.keyboard.press('Control+Comma');
    await element(page, '#cameraPreviewToggle').check();
    await page.tick(400);
    assert.deepEqual((await previewCalls(page)).filter((call) => call.args.enabled), []);
    await page.close();

    const elsewhere = await openPreview();
    await element(elsewhere, '#focusTab').click();
    const before = (await previewCalls(elsewhere)).length;
    await elsewhere.tick(400);
    assert.equal((await previewCalls(elsewhere)).length, before);
    await elsewhere.close();
  });

  test('a refused poll or an answer that is no JSON clears the preview', async () => {
    for (const reply of [{error: 'offline'}, {value: 'not json'}]) {
      const page = await openPreview();
      await showFrame(page, mouthFrame(await makeJpeg(page)));
      await page.answer('native_preview', reply);
      await page.tick(40);
      assert.equal(await frameShown(page), false);
      assert.equal(await element(page, '#cameraLandmarks').evaluate((svg) => svg.children.length),
                   0);
      assert.equal(await page.text('#cameraPreviewMessage'), waitingText);
      const calls = await previewCalls(page);
      assert.deepEqual(calls.at(-1).args, {enabled: false}, JSON.stringify(reply));
      // The next poll starts afresh and shows the same frame again.
      await showFrame(page, mouthFrame(await makeJpeg(page)));
      await page.close();
    }
  });
});

describe('drawing', () => {
  test('a mouth frame: the picture fitted and mirrored, chains, mouth, centre, distances',
       async () => {
         const page = await openPreview();
         await showFrame(page, mouthFrame(await makeJpeg(page)));
         assert.equal(await element(page, '#cameraPreviewMessage').isHidden(), true);
         assert.deepEqual(await overlay(page), [
           ['polyline', 'points=125,750 250,625 375,500'],
           ['circle', 'cx=125', 'cy=750', 'r=5'],
           ['circle', 'cx=250', 'cy=625', 'r=5'],
           ['circle', 'cx=375', 'cy=500', 'r=5'],
           ['polyline', 'points=750,500'],
           ['circle', 'cx=750', 'cy=500', 'r=5'],
           ['polyline', 'points=500,625 625,562.5 750,625 500,625'],
           ['circle', 'cx=625', 'cy=625', 'r=7'],
           ['line', 'x1=375', 'y1=500', 'x2=625', 'y2=625', 'class=distance'],
           ['line', 'x1=750', 'y1=500', 'x2=625', 'y2=625', 'class=distance'],
         ]);
         const look = await page.page.evaluate(() => {
           const frame = document.getElementById('cameraFrame');
           const image = document.getElementById('cameraImage');
           const box = frame.getBoundingClientRect();
           const svg = document.getElementById('cameraLandmarks').getBoundingClientRect();
           return {
             size: [box.width, box.height],
             overlay: [svg.left - box.left, svg.top - box.top, svg.width, svg.height],
             picture: [image.naturalWidth, image.naturalHeight, image.src.slice(0, 23)],
             mirrored: getComputedStyle(frame).transform,
             stroke: getComputedStyle(document.querySelector('#cameraLandmarks polyline'))
                         .vectorEffect,
             joint: getComputedStyle(document.querySelector('#cameraLandmarks circle')).fill,
           };
         });
         assert.deepEqual(look, {
           size: [373, 280],
           overlay: [0, 0, 373, 280],
           picture: [640, 480, 'data:image/jpeg;base64,'],
           mirrored: 'matrix(-1, 0, 0, 1, 0, 0)',
           stroke: 'non-scaling-stroke',
           joint: 'rgb(168, 199, 180)',
         });
         await page.close();
       });

  test('a mouth frame without mouth points draws only the finger chains', async () => {
    const page = await openPreview();
    await showFrame(page, mouthFrame(await makeJpeg(page), {mouth: []}));
    assert.deepEqual((await overlay(page)).map(([tag]) => tag),
                     ['polyline', 'circle', 'circle', 'circle', 'polyline', 'circle']);
    await page.close();
  });

  test('a face frame: the region with its points, no mouth', async () => {
    const page = await openPreview();
    await showFrame(page, mouthFrame(await makeJpeg(page), {
      mode: 'face', chains: [[[0.5, 0.5], [0.25, 0.25]]], facePoints: [[0.5, 0.5], [0.25, 0.25]],
      nearPoints: [[0.5, 0.5]]}));
    assert.deepEqual(await overlay(page), [
      ['polyline', 'points=500,500 250,750'],
      ['circle', 'cx=500', 'cy=500', 'r=5'],
      ['circle', 'cx=250', 'cy=750', 'r=5'],
      ['polygon', 'points=250,750 750,750 500,250', 'class=face-region'],
      ['circle', 'cx=500', 'cy=500', 'r=6', 'class=face-point'],
      ['circle', 'cx=250', 'cy=750', 'r=6', 'class=face-point'],
      ['circle', 'cx=500', 'cy=500', 'r=9', 'class=near-point'],
    ]);
    await page.close();
  });

  test('malformed lists and points are left out', async () => {
    const page = await openPreview();
    await showFrame(page, mouthFrame(await makeJpeg(page), {
      chains: [[[0.5, 0.5], [null, 1], 'x', [0.25]], 7], mouth: {}, center: 'middle',
      tips: [[0.5, 0.5]]}));
    assert.deepEqual(await overlay(page), [
      ['polyline', 'points=500,500'],
      ['circle', 'cx=500', 'cy=500', 'r=5'],
    ]);
    await page.close();
  });

  test('fit: the whole picture as large as the box allows', async () => {
    const page = await openPreview();
    const fitted = (box, size) => page.page.evaluate(([[width, height, padding], picture]) => {
      const boxEl = document.createElement('div');
      boxEl.style.cssText =
          `box-sizing:border-box;width:${width}px;height:${height}px;padding:${padding}px`;
      const frameEl = document.createElement('div');
      boxEl.append(frameEl);
      document.body.append(boxEl);
      MacPreview.fit(frameEl, {width: picture[0], height: picture[1]}, boxEl);
      boxEl.remove();
      return [frameEl.style.width, frameEl.style.height];
    }, [box, size]);
    const cases = [
      // [box width, height, padding], [picture], fitted
      [[520, 280, 0], [640, 480], ['373px', '280px']],
      [[520, 245, 0], [640, 480], ['326px', '244px']],
      [[520, 280, 0], [640, 360], ['497px', '280px']],
      [[300, 280, 0], [640, 360], ['300px', '168px']],
      // The box's padding is not room for the picture.
      [[520, 280, 10], [640, 480], ['346px', '260px']],
    ];
    for (const [box, picture, expected] of cases) {
      assert.deepEqual(await fitted(box, picture), expected, JSON.stringify([box, picture]));
    }
    await page.close();
  });

  test('a window at most 560 px wide has the lower box', async () => {
    const page = await openPreview();
    await page.page.setViewportSize({width: 540, height: 800});
    await showFrame(page, mouthFrame(await makeJpeg(page)));
    const sizes = await page.page.evaluate(() => [
      document.querySelector('.camera-box').getBoundingClientRect().height,
      document.getElementById('cameraFrame').style.height,
    ]);
    // 480 × 245/480 is a hair below 245 in doubles.
    assert.deepEqual(sizes, [245, '244px']);
    await page.close();
  });
});

describe('frames over time', () => {
  test('an empty answer keeps the picture for 1000 ms, then the message shows', async () => {
    const page = await openPreview();
    await showFrame(page, mouthFrame(await makeJpeg(page)));
    await page.answer('native_preview', {value: '{}'});
    await page.tick(480);
    assert.equal(await frameShown(page), true);
    await page.tick(480);
    assert.equal(await frameShown(page), true);
    await page.tick(80);
    assert.equal(await frameShown(page), false);
    assert.equal(await element(page, '#cameraPreviewMessage').isVisible(), true);
    assert.equal(await page.text('#cameraPreviewMessage'), waitingText);
    assert.equal(await element(page, '#cameraLandmarks').evaluate((svg) => svg.children.length), 0);
    assert.equal(await element(page, '#cameraImage').getAttribute('src'), null);

    // The same frame coming back is no longer on screen: it is shown again.
    await showFrame(page, mouthFrame(await makeJpeg(page)));
    assert.equal(await element(page, '#cameraPreviewMessage').isHidden(), true);
    await page.close();
  });

  test('a frame already on screen is not decoded again; a new one replaces it', async () => {
    const page = await openPreview();
    const jpeg = await makeJpeg(page);
    await showFrame(page, mouthFrame(jpeg));
    await element(page, '#cameraImage').evaluate((image) => (image.dataset.seen = 'yes'));
    await page.tick(200);
    assert.equal(await element(page, '#cameraImage').getAttribute('data-seen'), 'yes');
    await answerFrame(page, mouthFrame(jpeg, {timestamp: 101.55, mouth: []}));
    await page.tick(40);
    await until(page, async () => (await overlay(page)).length === 6);
    assert.equal(await element(page, '#cameraImage').getAttribute('data-seen'), null);
    await page.close();
  });

  test('a picture that does not decode within 750 ms is skipped; the shown one stays',
       async () => {
         const page = await openPreview();
         await showFrame(page, mouthFrame(await makeJpeg(page)));
         await page.page.evaluate(() => {
           HTMLImageElement.prototype.decode = () => new Promise(() => {});
         });
         await answerFrame(page, mouthFrame(await makeJpeg(page), {timestamp: 102}));
         await page.tick(40);
         const started = (await previewCalls(page)).length;
         await page.tick(700);
         assert.equal((await previewCalls(page)).length, started);
         await page.tick(60);
         assert.equal((await previewCalls(page)).length, started + 1);
         assert.equal(await frameShown(page), true);
         assert.equal((await overlay(page)).length, 10);
         await page.close();
       });

  test('a picture that fails to decode is skipped', async () => {
    const page = await openPreview();
    await showFrame(page, mouthFrame(await makeJpeg(page)));
    await answerFrame(page, mouthFrame('bm90IGEgcGljdHVyZQ==', {timestamp: 103, mouth: []}));
    await page.tick(40);
    await sleep(100);
    await page.tick(40);
    assert.equal(await frameShown(page), true);
    assert.equal((await overlay(page)).length, 10);
    await page.close();
  });

  test('an answer held while the user leaves the tab never shows', async () => {
    const page = await openPreview();
    await page.answer('native_preview', {hold: true});
    await page.tick(40);
    await element(page, '#focusTab').click();
    await page.tick(300);
    await page.release('native_preview', {value: JSON.stringify(mouthFrame(await makeJpeg(page)))});
    await page.settle();
    await sleep(200);
    await page.settle();
    await element(page, '#settingsTab').click();
    assert.equal(await frameShown(page), false);
    assert.equal(await element(page, '#cameraImage').getAttribute('src'), null);
    assert.equal(await element(page, '#cameraLandmarks').evaluate((svg) => svg.children.length), 0);
    assert.equal(await page.text('#cameraPreviewMessage'), waitingText);
    await page.close();
  });

  test('switching off ends the lease at once and says so, in the page language', async () => {
    const page = await openPreview();
    await showFrame(page, mouthFrame(await makeJpeg(page)));
    await element(page, '#cameraPreviewToggle').uncheck();
    assert.deepEqual((await previewCalls(page)).at(-1).args, {enabled: false});
    assert.equal(await page.text('#cameraPreviewMessage'), offText);
    await element(page, '#language').click();
    assert.equal(await page.text('#cameraPreviewMessage'), 'The preview is hidden.');
    await element(page, '#cameraPreviewToggle').check();
    assert.equal(await page.text('#cameraPreviewMessage'),
                 'Start your camera or resume detection. The live view appears after startup.');
    await page.close();
  });
});

test('screenshots of the settings with a preview drawn in both languages', async () => {
  for (const locale of ['de', 'en']) {
    const page = await openPreview({
      storage: {'veld-mark.locale.v1': locale},
      answers: {native_snapshot: {value: {enabled: true, status: 2, camera: 'Integrated Camera',
                                          hintActive: false, snoozeUntil: null}}},
    });
    await showFrame(page, mouthFrame(await makeJpeg(page)));
    if (process.env.MORVI_PAGE_ARTEFACTS) {
      mkdirSync(process.env.MORVI_PAGE_ARTEFACTS, {recursive: true});
      await element(page, '#cameraPreviewPanel').scrollIntoViewIfNeeded();
      await page.page.screenshot({
        path: join(process.env.MORVI_PAGE_ARTEFACTS, `preview-${locale}.png`)});
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});
