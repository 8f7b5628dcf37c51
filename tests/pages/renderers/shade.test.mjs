// The overlay page's soft focus, desaturate and wash-focus against the native cue panel's, both at
// a cue's peak over plain screens: the panel's look drawn with cairo by morvi_native_cue_picture
// (named by $MORVI_NATIVE_CUE_PICTURE, which CTest sets), the page's in Chromium.
import assert from 'node:assert/strict';
import {execFile} from 'node:child_process';
import {mkdirSync, mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';
import {promisify} from 'node:util';

import {coloursOf, openPage, startBrowser} from '../browser/harness.mjs';

const tool = process.env.MORVI_NATIVE_CUE_PICTURE;
const [width, height] = [640, 400];
const codes = {'soft-focus': 1, 'desaturate': 2, 'wash-focus': 4};
const backdrops = {white: [255, 255, 255], grey: [128, 128, 128], black: [0, 0, 0]};
// Corners, edges and the middle, where the two looks are compared.
const places = {
  'top-left corner': [0, 0],
  'bottom-right corner': [width - 1, height - 1],
  'top edge': [width / 2, 0],
  'left edge': [0, height / 2],
  'halfway to a corner': [width / 4, height / 4],
  'middle': [width / 2, height / 2],
};
// Every pixel from the middle to the top-left corner.
const diagonal = Array.from({length: width / 2 + 1}, (_, step) => [
  width / 2 - step, Math.round((height / 2) * (1 - step / (width / 2))),
]).map(([x, y]) => [Math.min(x, width - 1), Math.min(y, height - 1)]);

let session;
let folder;
before(async () => {
  session = await startBrowser();
  folder = mkdtempSync(join(tmpdir(), 'morvi-renderers-'));
});
after(async () => {
  await session.close();
  rmSync(folder, {recursive: true, force: true});
});

async function nativeLook(style, intensity, colour, file) {
  await promisify(execFile)(tool, [codes[style], intensity, width, height, ...colour, file].map(String));
  return readFileSync(file);
}

async function webLook(page, style, intensity, colour, file) {
  await page.page.evaluate((background) => {
    document.documentElement.style.background = background;
  }, `rgb(${colour})`);
  await page.emit('morvi:visual-hint', {revision: 1, preview_hold_ms: 1000, style, intensity,
                                        held: true});
  await page.emit('morvi:hint-level', {revision: 1, level: 1});
  return page.page.screenshot(file ? {path: file} : {});
}

const skip = tool ? false : 'needs $MORVI_NATIVE_CUE_PICTURE (run through ctest)';

test('the page tints and shades corners, edges and the middle as the native panel does',
     {skip}, async () => {
  const artefacts = process.env.MORVI_PAGE_ARTEFACTS && join(process.env.MORVI_PAGE_ARTEFACTS, 'renderers');
  if (artefacts) {
    mkdirSync(artefacts, {recursive: true});
  }
  const points = [...Object.values(places), ...diagonal];
  for (const style of Object.keys(codes)) {
    for (const [backdrop, colour] of Object.entries(backdrops)) {
      for (const intensity of [1, 2, 3]) {
        const label = `${style} ${intensity} over ${backdrop}`;
        const name = `${style}-${intensity}-${backdrop}`;
        const page = await openPage(session, {page: 'hint-overlay.html', viewport: {width, height}});
        const native = await coloursOf(page, await nativeLook(style, intensity, colour,
                                                              join(artefacts ?? folder, `native-${name}.png`)),
                                       points);
        const web = await coloursOf(page, await webLook(page, style, intensity, colour,
                                                        artefacts && join(artefacts, `web-${name}.png`)),
                                    points);
        for (const [index, place] of Object.keys(places).entries()) {
          const apart = Math.max(...web[index].map((value, channel) => Math.abs(value - native[index][channel])));
          assert.ok(apart <= 3, `${label}, ${place}: web ${web[index]}, native ${native[index]}`);
        }
        // No bands: from the middle outward the shade deepens by at most 2 levels a pixel and
        // never lightens by more than a rounding's worth.
        const green = web.slice(Object.keys(places).length).map(([, value]) => value);
        for (let step = 1; step < green.length; step += 1) {
          const change = green[step] - green[step - 1];
          const deepening = backdrop === 'black' ? change : -change;
          assert.ok(deepening >= -1 && deepening <= 2,
                    `${label}: ${change} levels from pixel ${step - 1} to ${step} of the diagonal`);
        }
        assert.deepEqual(page.errors, []);
        await page.close();
      }
    }
  }
});
