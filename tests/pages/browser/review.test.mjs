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

const hours = (counts) => Array.from({length: 24}, (_, hour) => counts[hour] ?? 0);
// The test clock's day is 2 March 2026; today has no record yet.
const PAYLOAD = {
  today: '2026-03-02',
  yesterday: '2026-03-01',
  days: {
    '2026-03-01': {moments: 4, observedSeconds: 3690.5, longestQuietSeconds: 1250,
                   calmSeconds: 3000, hourly: hours({9: 3, 14: 1})},
    '2026-02-27': {moments: 13, observedSeconds: 7199, longestQuietSeconds: 600,
                   calmSeconds: 5000, hourly: hours({8: 6, 14: 7})},
  },
};
const review = (payload = PAYLOAD) => ({value: JSON.stringify(payload)});
const connectionError = 'Die Verbindung zu Morvi ist unterbrochen. Bitte öffne die App erneut.';

async function screenshot(page, name) {
  if (process.env.MORVI_PAGE_ARTEFACTS) {
    mkdirSync(process.env.MORVI_PAGE_ARTEFACTS, {recursive: true});
    await page.page.screenshot({path: join(process.env.MORVI_PAGE_ARTEFACTS, name)});
  }
}

const element = (page, selector) => page.page.locator(selector);
const fetches = async (page) =>
  (await page.commands()).filter((call) => call.command === 'native_review').length;

async function click(page, selector) {
  await element(page, selector).click();
  await page.settle();
}

async function openReview(options = {}) {
  const page = await openPage(session, {answers: {native_review: review()}, ...options});
  await click(page, '#reviewTab');
  return page;
}

// The chart's slots: [hour, count, tip, dot classes].
const slots = (page) => page.page.$$eval('#hourBars .hour-slot', (elements) => elements.map(
    (slot) => [slot.style.getPropertyValue('--at'), slot.dataset.count, slot.dataset.tip,
               [...slot.children].map((dot) => dot.className)]));

describe('days', () => {
  test('today comes first, without a record, and reads as nothing yet', async () => {
    const page = await openReview();
    assert.equal(await fetches(page), 1);
    assert.equal(await page.text('#reviewDateLabel'), 'Heute');
    assert.equal(await page.text('#reviewSummary'),
                 'Für diesen Tag gibt es noch keine Erkennungszeit.');
    assert.equal(await page.text('#observedTime'), '0 min');
    assert.equal(await page.text('#quietTime'), '0 min');
    assert.equal(await page.text('#longestPhase'), 'Längste Phase · 0 min');
    assert.deepEqual(await slots(page), []);
    assert.equal(await page.text('#reviewInsight'), '');
    assert.equal(await element(page, '#reviewNext').isDisabled(), true);
    assert.equal(await element(page, '#reviewPrev').isEnabled(), true);
    await page.close();
  });

  test('"‹" walks back to the oldest day and "›" forward again, without fetching', async () => {
    const page = await openReview();
    await click(page, '#reviewPrev');
    assert.equal(await page.text('#reviewDateLabel'), '1. März');
    assert.equal(await page.text('#reviewSummary'),
                 '1 h 1 min verlässliche Erkennung. 4 erkannte Momente.');
    assert.equal(await page.text('#observedTime'), '1 h 1 min');
    assert.equal(await page.text('#quietTime'), '50 min');
    assert.equal(await page.text('#longestPhase'), 'Längste Phase · 20 min');
    assert.equal(await element(page, '#reviewNext').isEnabled(), true);
    await screenshot(page, 'review-day-de.png');
    await click(page, '#reviewPrev');
    assert.equal(await page.text('#reviewDateLabel'), '27. Februar');
    assert.equal(await element(page, '#reviewPrev').isDisabled(), true);
    await click(page, '#reviewNext');
    await click(page, '#reviewNext');
    assert.equal(await page.text('#reviewDateLabel'), 'Heute');
    assert.equal(await fetches(page), 1);
    await page.close();
  });

  test('a day of one moment reads in the singular, in both languages', async () => {
    const payload = {today: '2026-03-02', days: {'2026-03-02': {moments: 1, observedSeconds: 1500,
                                                                hourly: hours({8: 1})}}};
    const page = await openReview({answers: {native_review: review(payload)}});
    assert.equal(await page.text('#reviewSummary'),
                 '25 min verlässliche Erkennung. 1 erkannter Moment.');
    assert.equal(await page.text('#reviewInsight'), 'Der Moment war zwischen 8 und 9 Uhr.');
    await screenshot(page, 'review-one-moment-de.png');
    await click(page, '#language');
    assert.equal(await page.text('#reviewSummary'),
                 '25 min of reliable detection. 1 detected moment.');
    assert.equal(await page.text('#reviewInsight'), 'The moment was between 8:00 and 9:00.');
    await screenshot(page, 'review-one-moment-en.png');
    await page.close();
  });

  test('the buttons are labelled and the info button explains quiet time', async () => {
    const page = await openReview();
    assert.equal(await element(page, '#reviewPrev').getAttribute('aria-label'), 'Vorheriger Tag');
    assert.equal(await element(page, '#reviewNext').getAttribute('aria-label'), 'Nächster Tag');
    assert.equal(await element(page, '#quietInfo').getAttribute('aria-label'),
                 'Hinweis zur ruhigen Zeit');
    assert.match(await element(page, '#quietInfo').getAttribute('title'), /^Nur Zeit mit/);
    await page.close();
  });

  test('the info button opens and closes its text by click, Enter and Space', async () => {
    const page = await openReview();
    const info = element(page, '#quietInfo');
    const shown = async () => [await info.getAttribute('aria-expanded'),
                               await element(page, '#quietInfoText').isVisible()];
    assert.deepEqual(await shown(), ['false', false]);
    await info.click();
    assert.deepEqual(await shown(), ['true', true]);
    assert.match(await page.text('#quietInfoText'), /^Nur Zeit mit verlässlicher Erkennung/);
    await info.click();
    assert.deepEqual(await shown(), ['false', false]);
    await info.focus();
    await page.page.keyboard.press('Enter');
    assert.deepEqual(await shown(), ['true', true]);
    await page.page.keyboard.press('Space');
    assert.deepEqual(await shown(), ['false', false]);
    assert.equal(await info.getAttribute('aria-controls'), 'quietInfoText');
    // Open, it follows a change of language.
    await page.page.keyboard.press('Space');
    await click(page, '#language');
    assert.match(await page.text('#quietInfoText'), /^Only reliable detection time counts/);
    await screenshot(page, 'review-quiet-info-en.png');
    await page.close();
  });
});

describe('chart', () => {
  test('one slot per hour with moments, at most six dots, the sixth standing for more',
       async () => {
         const page = await openReview();
         await click(page, '#reviewPrev');
         assert.deepEqual(await slots(page), [
           ['9', '3', '09–10 Uhr · 3 Momente', ['moment-dot', 'moment-dot', 'moment-dot']],
           ['14', '1', '14–15 Uhr · 1 Moment', ['moment-dot']],
         ]);
         assert.equal(await page.text('#reviewInsight'),
                      'Die meisten Momente waren zwischen 9 und 10 Uhr.');
         await click(page, '#reviewPrev');
         const plain = Array(6).fill('moment-dot');
         assert.deepEqual(await slots(page), [
           ['8', '6', '08–09 Uhr · 6 Momente', plain],
           ['14', '7', '14–15 Uhr · 7 Momente', [...plain.slice(0, 5), 'moment-dot more']],
         ]);
         assert.equal(await page.text('#reviewInsight'),
                      'Die meisten Momente waren zwischen 14 und 15 Uhr.');
         const label = await element(page, '#hourBars').getAttribute('aria-label');
         assert.equal(label.split(', ').length, 24);
         assert.match(label, /^00–01 Uhr · 0 Momente, /);
         assert.match(label, /, 14–15 Uhr · 7 Momente, /);
         assert.match(label, /, 23–24 Uhr · 0 Momente$/);
         // Each slot can be reached from the keyboard to read its tip.
         assert.equal(await element(page, '.hour-slot').first().getAttribute('tabindex'), '0');
         await screenshot(page, 'review-more-de.png');
         await page.close();
       });

  test('the axis shows five hours, the outer ones at the edges', async () => {
    const page = await openReview();
    const axis = await page.page.$$eval('#hourLabels span', (labels) => labels.map(
        (label) => [label.textContent, label.style.getPropertyValue('--at'),
                    label.dataset.edge ?? '']));
    assert.deepEqual(axis, [['00:00', '0', 'start'], ['06:00', '6', ''], ['12:00', '12', ''],
                            ['18:00', '18', ''], ['24:00', '24', 'end']]);
    await page.close();
  });

  test('hours that are not 24 counts show no moments', async () => {
    const payload = {today: '2026-03-02', days: {'2026-03-02': {moments: 2, observedSeconds: 60,
                                                                hourly: [1, 1]}}};
    const page = await openReview({answers: {native_review: review(payload)}});
    assert.equal(await page.text('#reviewSummary'),
                 '1 min verlässliche Erkennung. 2 erkannte Momente.');
    assert.deepEqual(await slots(page), []);
    assert.equal(await page.text('#reviewInsight'), '');
    await page.close();
  });
});

describe('fetching', () => {
  test('while the tab is open, accepted snapshots fetch at most every 3 s', async () => {
    const page = await openReview();
    const times = [0];
    let count = 1;
    for (let elapsed = 100; elapsed <= 10000; elapsed += 100) {
      await page.tick(100);
      const now = await fetches(page);
      for (; count < now; count += 1) {
        times.push(elapsed);
      }
    }
    const byPolls = times.length - 1;
    assert.ok(byPolls >= 2 && byPolls <= 3, `${byPolls} fetches at ${times}`);
    for (let index = 1; index < times.length; index += 1) {
      assert.ok(times[index] - times[index - 1] > 3000, `fetches at ${times}`);
    }
    // Another tab fetches no more.
    await click(page, '#focusTab');
    const before = await fetches(page);
    await page.tick(7000);
    assert.equal(await fetches(page), before);
    await page.close();
  });

  test('a language switch redraws every text without fetching', async () => {
    const page = await openReview();
    await click(page, '#reviewPrev');
    await click(page, '#language');
    assert.equal(await page.text('#reviewDateLabel'), 'March 1');
    assert.equal(await page.text('#reviewSummary'),
                 '1 h 1 min of reliable detection. 4 detected moments.');
    assert.equal(await page.text('#longestPhase'), 'Longest stretch · 20 min');
    assert.equal(await page.text('#reviewInsight'), 'Most moments were between 9:00 and 10:00.');
    assert.deepEqual((await slots(page)).map((slot) => slot[2]),
                     ['09–10 · 3 moments', '14–15 · 1 moment']);
    assert.equal(await element(page, '#reviewPrev').getAttribute('aria-label'), 'Previous day');
    assert.equal(await element(page, '#quietInfo').getAttribute('aria-label'), 'About quiet time');
    assert.equal(await fetches(page), 1);
    await screenshot(page, 'review-day-en.png');
    await page.close();
  });

  test('a failed fetch shows the connection error and keeps the review', async () => {
    const page = await openReview();
    await click(page, '#reviewPrev');
    await page.answer('native_review', {error: 'kaputt'});
    await page.tick(3600);
    assert.equal(await fetches(page), 2);
    assert.equal(await page.text('#error'), connectionError);
    assert.equal(await element(page, '#error').isVisible(), true);
    assert.equal(await page.text('#reviewDateLabel'), '1. März');
    assert.equal(await page.text('#observedTime'), '1 h 1 min');
    await page.close();
  });

  test('the day stays chosen across fetches while listed; when gone, today shows', async () => {
    const page = await openReview();
    await click(page, '#reviewPrev');
    await page.tick(3600);
    assert.equal(await fetches(page), 2);
    assert.equal(await page.text('#reviewDateLabel'), '1. März');
    const {'2026-03-01': _, ...rest} = PAYLOAD.days;
    await page.answer('native_review', review({...PAYLOAD, days: rest}));
    await page.tick(3600);
    assert.equal(await page.text('#reviewDateLabel'), 'Heute');
    // A payload without its days changes nothing.
    await page.answer('native_review', {value: '{}'});
    await click(page, '#reviewPrev');
    await page.tick(3600);
    assert.equal(await page.text('#reviewDateLabel'), '27. Februar');
    assert.equal(await element(page, '#error').isVisible(), false);
    await page.close();
  });
});
