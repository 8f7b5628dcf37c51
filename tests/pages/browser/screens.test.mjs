// Screenshots of every view of the main page, in both languages, at the configured window size
// and at the minimum width, kept as build artefacts to look at (`$MORVI_PAGE_ARTEFACTS/screens`).
// They assert only that each view renders without page errors; the look is judged by eye.
import assert from 'node:assert/strict';
import {mkdirSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {openPage, startBrowser} from './harness.mjs';

let session;
before(async () => {
  session = await startBrowser();
});
after(() => session.close());

const hours = (counts) => Array.from({length: 24}, (_, hour) => counts[hour] ?? 0);
// The test clock's day is 2 March 2026, 09:00 in Berlin.
const REVIEW = {
  today: '2026-03-02',
  days: {
    '2026-03-01': {moments: 3, observedSeconds: 5400, calmSeconds: 5000, longestQuietSeconds: 2400,
                   hourly: hours({10: 2, 16: 1})},
    '2026-03-02': {moments: 19, observedSeconds: 15780, calmSeconds: 13500,
                   longestQuietSeconds: 3960,
                   hourly: hours({0: 1, 8: 2, 9: 4, 11: 9, 14: 3, 23: 1})},
  },
};
const snapshot = (status, extra = {}) => ({
  value: {enabled: status !== 0, status, camera: 'Integrated Camera', hintActive: false,
          snoozeUntil: null,
          performance: {startupStage: 3, firstAnalysisMs: 1840, frames: 0, width: 640,
                        height: 480, inferenceMs: 21, cpuPercent: 12.5, thermal: 0},
          ...extra},
});

// name → how to open and reach the view
const views = {
  'introduction': {introduction: true},
  'focus-active': {answers: {native_snapshot: snapshot(2)}},
  'focus-paused': {answers: {
    native_snapshot: snapshot(3, {snoozeUntil: Date.parse('2026-03-02T08:30:00Z')}),
  }},
  'focus-starting': {answers: {native_snapshot: snapshot(9, {performance: {startupStage: 1}})}},
  'review': {answers: {native_snapshot: snapshot(2),
                       native_review: {value: JSON.stringify(REVIEW)}},
             tab: '#reviewTab'},
  'settings': {answers: {native_snapshot: snapshot(2)}, tab: '#settingsTab',
               then: '#cameraPreviewToggle'},
  'developer': {answers: {native_snapshot: snapshot(2)},
                storage: {'morvi.settings.v3': JSON.stringify({developer: true})},
                tab: '#developerTab'},
};
const sizes = {wide: {width: 680, height: 800}, narrow: {width: 520, height: 800}};

test('every view in both languages at both widths', async () => {
  const folder = join(process.env.MORVI_PAGE_ARTEFACTS ?? '', 'screens');
  if (process.env.MORVI_PAGE_ARTEFACTS) {
    mkdirSync(folder, {recursive: true});
  }
  for (const [name, view] of Object.entries(views)) {
    for (const locale of ['de', 'en']) {
      for (const [size, viewport] of Object.entries(sizes)) {
        const page = await openPage(session, {
          ...view,
          viewport,
          storage: {'veld-mark.locale.v1': locale, ...view.storage},
        });
        await page.tick(600);
        for (const selector of [view.tab, view.then].filter(Boolean)) {
          await page.page.locator(selector).click();
          await page.tick(600);
        }
        // A click may have scrolled the page; the sticky tab bar belongs at the top of the shot.
        await page.page.evaluate(() => {
          window.scrollTo(0, 0);
          return document.fonts.ready;
        });
        assert.deepEqual(page.errors, [], `${name} ${locale} ${size}`);
        if (process.env.MORVI_PAGE_ARTEFACTS) {
          await page.page.screenshot({path: join(folder, `${name}-${locale}-${size}.png`),
                                      fullPage: true, animations: 'disabled'});
        }
        await page.close();
      }
    }
  }
});
