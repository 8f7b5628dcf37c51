import assert from 'node:assert/strict';
import {test} from 'node:test';

import {loadPageScripts} from '../support/page_scripts.mjs';

const {MacReview, MORVI_MAC_COPY, duration} = loadPageScripts('mac-i18n.js', 'mac.js');
const {de, en} = MORVI_MAC_COPY;

const hours = (counts) => Array.from({length: 24}, (_, hour) => counts[hour] ?? 0);

test('duration: whole hours and minutes, the same in both languages', () => {
  const cases = [
    // [seconds, text]
    [0, '0 min'],
    [59, '0 min'],
    [60, '1 min'],
    [3599, '59 min'],
    [3600, '1 h'],
    [3660, '1 h 1 min'],
    [7199, '1 h 59 min'],
    [7200.9, '2 h'],
    [90061, '25 h 1 min'],
    // What is not a span of seconds reads as none.
    [-5, '0 min'],
    [NaN, '0 min'],
    [Infinity, '0 min'],
    [undefined, '0 min'],
    ['3600', '0 min'],
  ];
  for (const [seconds, text] of cases) {
    assert.equal(duration(seconds), text, `${seconds}`);
  }
});

test('days: today and every recorded day, each once, newest first', () => {
  const cases = [
    // [today, recorded days, list]
    ['2026-03-04', [], ['2026-03-04']],
    ['2026-03-04', ['2026-03-01', '2026-03-03'], ['2026-03-04', '2026-03-03', '2026-03-01']],
    ['2026-03-04', ['2026-03-04', '2026-03-01'], ['2026-03-04', '2026-03-01']],
    ['2027-01-01', ['2026-12-31', '2026-02-28', '2026-11-30'],
     ['2027-01-01', '2026-12-31', '2026-11-30', '2026-02-28']],
  ];
  for (const [today, recorded, list] of cases) {
    const days = Object.fromEntries(recorded.map((day) => [day, {moments: 1}]));
    assert.deepEqual([...MacReview.days({today, yesterday: '', days})], list, today);
  }
});

test('summary: the lead once anything was observed or detected, else no review', () => {
  const cases = [
    // [copy, day, duration text, summary]
    [de, {moments: 4, observedSeconds: 3660}, '1 h 1 min',
     '1 h 1 min verlässliche Erkennung. 4 erkannte Momente.'],
    [en, {moments: 0, observedSeconds: 30}, '0 min',
     '0 min of reliable detection. 0 detected moments.'],
    [de, {moments: 2, observedSeconds: 0}, '0 min',
     '0 min verlässliche Erkennung. 2 erkannte Momente.'],
    // Exactly one moment is singular, in both languages; every other count is plural.
    [de, {moments: 1, observedSeconds: 600}, '10 min',
     '10 min verlässliche Erkennung. 1 erkannter Moment.'],
    [en, {moments: 1, observedSeconds: 600}, '10 min',
     '10 min of reliable detection. 1 detected moment.'],
    [en, {moments: 11, observedSeconds: 600}, '10 min',
     '10 min of reliable detection. 11 detected moments.'],
    [de, {moments: 0, observedSeconds: 0}, '0 min',
     'Für diesen Tag gibt es noch keine Erkennungszeit.'],
    [en, {}, '0 min', 'No detection time for this day yet.'],
  ];
  for (const [copy, day, text, summary] of cases) {
    assert.equal(MacReview.summary(copy, day, text), summary, JSON.stringify(day));
  }
});

test('label: today, or the date at noon in the local time zone', () => {
  const cases = [
    // [time zone, copy, locale, day, label]
    ['Europe/Berlin', de, 'de', '2026-03-04', 'Heute'],
    ['Europe/Berlin', en, 'en', '2026-03-04', 'Today'],
    ['Europe/Berlin', de, 'de', '2026-03-01', '1. März'],
    ['Europe/Berlin', en, 'en', '2026-03-01', 'March 1'],
    ['Europe/Berlin', de, 'de', '2025-12-31', '31. Dezember'],
    // West of Greenwich a UTC midnight is the evening before; east of it, noon is still that day.
    ['America/Los_Angeles', de, 'de', '2026-03-01', '1. März'],
    ['Pacific/Honolulu', en, 'en', '2026-03-01', 'March 1'],
    ['Pacific/Kiritimati', en, 'en', '2026-03-01', 'March 1'],
    // The day daylight saving starts.
    ['Europe/Berlin', de, 'de', '2026-03-29', '29. März'],
    ['America/Sao_Paulo', en, 'en', '2018-11-04', 'November 4'],
    // A key that is no date shows as it is.
    ['Europe/Berlin', de, 'de', '2026-02-30', '2026-02-30'],
    ['Europe/Berlin', de, 'de', 'gestern', 'gestern'],
  ];
  const zone = process.env.TZ;
  try {
    for (const [timeZone, copy, locale, day, label] of cases) {
      process.env.TZ = timeZone;
      assert.equal(MacReview.label(copy, day, '2026-03-04', locale), label, `${timeZone} ${day}`);
    }
  } finally {
    if (zone === undefined) {
      delete process.env.TZ;
    } else {
      process.env.TZ = zone;
    }
  }
});

test('insight: the busiest hour, the span of equally busy ones, or the one moment\'s hour', () => {
  const cases = [
    // [copy, hourly counts, text]
    [de, {14: 5, 9: 2}, 'Die meisten Momente waren zwischen 14 und 15 Uhr.'],
    [de, {9: 3, 11: 1, 14: 3}, 'Die meisten Momente lagen zwischen 9 und 15 Uhr.'],
    [en, {14: 5}, 'Most moments were between 14:00 and 15:00.'],
    [en, {9: 3, 14: 3}, 'Most moments fell between 9:00 and 15:00.'],
    [de, {0: 1}, 'Der Moment war zwischen 0 und 1 Uhr.'],
    [en, {17: 1}, 'The moment was between 17:00 and 18:00.'],
    [de, {5: 1, 6: 1}, 'Die meisten Momente lagen zwischen 5 und 7 Uhr.'],
    [en, {5: 2}, 'Most moments were between 5:00 and 6:00.'],
    [de, {23: 2, 22: 2}, 'Die meisten Momente lagen zwischen 22 und 24 Uhr.'],
    [de, {}, ''],
  ];
  for (const [copy, counts, text] of cases) {
    assert.equal(MacReview.insight(copy, hours(counts)), text, JSON.stringify(counts));
  }
});

test('hourTip: the hour as two digits, to the next, with the moments', () => {
  const cases = [
    // [copy, hour, count, tip]
    [de, 9, 3, '09–10 Uhr · 3 Momente'],
    [de, 23, 1, '23–24 Uhr · 1 Moment'],
    [de, 0, 0, '00–01 Uhr · 0 Momente'],
    [en, 9, 3, '09–10 · 3 moments'],
    [en, 14, 1, '14–15 · 1 moment'],
  ];
  for (const [copy, hour, count, tip] of cases) {
    assert.equal(MacReview.hourTip(copy, hour, count), tip, `${hour} ${count}`);
  }
});
