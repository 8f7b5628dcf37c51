import assert from 'node:assert/strict';
import {test} from 'node:test';

import {loadPageScripts} from '../support/page_scripts.mjs';

// Clock times are local: the cases are written for Berlin.
process.env.TZ = 'Europe/Berlin';

const {MacFocus, MORVI_MAC_COPY} = loadPageScripts('mac-i18n.js', 'mac.js');
const {de, en} = MORVI_MAC_COPY;
// Objects of the page's script context, compared as plain ones.
const plain = (value) => JSON.parse(JSON.stringify(value));

test('pauseTitle: the snooze end as a clock time while it lies ahead', () => {
  const now = Date.parse('2026-03-02T08:00:00Z');
  const cases = [
    // [copy, locale, snoozeUntil, title]
    [de, 'de', Date.parse('2026-03-02T20:05:00Z'), 'Pausiert bis 21:05.'],
    [en, 'en', Date.parse('2026-03-02T20:05:00Z'), 'Paused until 09:05 PM.'],
    [de, 'de', Date.parse('2026-03-02T08:07:00Z'), 'Pausiert bis 09:07.'],
    [en, 'en', Date.parse('2026-03-02T08:07:00Z'), 'Paused until 09:07 AM.'],
    [de, 'de', now, 'Pausiert.'],
    [de, 'de', now - 60000, 'Pausiert.'],
    [en, 'en', null, 'Paused.'],
    [de, 'de', undefined, 'Pausiert.'],
    [de, 'de', '2026-03-02T20:05:00Z', 'Pausiert.'],
    // Beyond what a date can hold: no time rather than a failing render.
    [de, 'de', 1e300, 'Pausiert.'],
    [de, 'de', Infinity, 'Pausiert.'],
  ];
  for (const [copy, locale, snoozeUntil, title] of cases) {
    assert.equal(MacFocus.pauseTitle(copy, snoozeUntil, now, locale), title,
                 `${locale} ${snoozeUntil}`);
  }
});

test('pauseTitle: the clock time in the time zone the system has now, whatever it had before',
     () => {
  const now = Date.parse('2026-03-02T08:00:00Z');
  const until = Date.parse('2026-03-02T20:05:00Z');
  const cases = [
    // [time zone, copy, locale, snoozeUntil, title]
    ['Europe/Berlin', de, 'de', until, 'Pausiert bis 21:05.'],
    ['America/New_York', de, 'de', until, 'Pausiert bis 15:05.'],
    ['America/New_York', en, 'en', until, 'Paused until 03:05 PM.'],
    ['Asia/Kolkata', de, 'de', until, 'Pausiert bis 01:35.'],
    // Just after daylight saving starts.
    ['Europe/Berlin', de, 'de', Date.parse('2026-03-29T01:30:00Z'), 'Pausiert bis 03:30.'],
    ['Europe/Berlin', en, 'en', until, 'Paused until 09:05 PM.'],
  ];
  try {
    for (const [timeZone, copy, locale, snoozeUntil, title] of cases) {
      process.env.TZ = timeZone;
      assert.equal(MacFocus.pauseTitle(copy, snoozeUntil, now, locale), title,
                   `${timeZone} ${locale} ${snoozeUntil}`);
    }
  } finally {
    process.env.TZ = 'Europe/Berlin';
  }
});

test('canChoosePause: only once booted, with no action running, while detection runs', () => {
  for (let status = 0; status <= 15; status += 1) {
    const running = [2, 12, 13, 14].includes(status);
    assert.equal(MacFocus.canChoosePause(status, false, true), running, `status ${status}`);
    assert.equal(MacFocus.canChoosePause(status, true, true), false, `status ${status}, busy`);
    assert.equal(MacFocus.canChoosePause(status, false, false), false, `status ${status}, booting`);
  }
});

test('menuKey: what a key does on the pause menu\'s button and items', () => {
  const BUTTON = -1;
  const cases = [
    // [key, shift, focus at, open, result {open, focus} or null (the browser's own)]
    // On the button, closed: the keys that open a menu button, onto its first or last item.
    ['Enter', false, BUTTON, false, {open: true, focus: 0}],
    [' ', false, BUTTON, false, {open: true, focus: 0}],
    ['ArrowDown', false, BUTTON, false, {open: true, focus: 0}],
    ['ArrowUp', false, BUTTON, false, {open: true, focus: 2}],
    ['Escape', false, BUTTON, false, null],
    ['Tab', false, BUTTON, false, null],
    ['Home', false, BUTTON, false, null],
    ['a', false, BUTTON, false, null],
    // On the button, open (as a click leaves it): the arrows go in, Enter and Space close it.
    ['ArrowDown', false, BUTTON, true, {open: true, focus: 0}],
    ['ArrowUp', false, BUTTON, true, {open: true, focus: 2}],
    ['Enter', false, BUTTON, true, {open: false, focus: null}],
    [' ', false, BUTTON, true, {open: false, focus: null}],
    ['Escape', false, BUTTON, true, {open: false, focus: null}],
    ['Tab', false, BUTTON, true, null],
    ['Tab', true, BUTTON, true, null],
    // On an item: round the items, both ends wrapping.
    ['ArrowDown', false, 0, true, {open: true, focus: 1}],
    ['ArrowDown', false, 2, true, {open: true, focus: 0}],
    ['ArrowUp', false, 1, true, {open: true, focus: 0}],
    ['ArrowUp', false, 0, true, {open: true, focus: 2}],
    ['Home', false, 2, true, {open: true, focus: 0}],
    ['End', false, 0, true, {open: true, focus: 2}],
    // Leaving: Escape and Shift+Tab back onto the button; Tab onwards as the browser goes.
    ['Escape', false, 1, true, {open: false, focus: BUTTON}],
    ['Tab', true, 0, true, {open: false, focus: BUTTON}],
    ['Tab', false, 2, true, null],
    // The item's own activation.
    ['Enter', false, 1, true, null],
    [' ', false, 1, true, null],
    ['x', false, 1, true, null],
  ];
  for (const [key, shift, at, open, result] of cases) {
    assert.deepEqual(plain(MacFocus.menuKey(key, shift, at, open, 3)), result,
                     `${shift ? 'shift+' : ''}${key} at ${at}, ${open ? 'open' : 'closed'}`);
  }
});

test('detectionNote: the area line, then the speed note', () => {
  assert.equal(MacFocus.detectionNote(de, 'mouth', de.speedNotes[1]),
               'Finger nahe am Mund. Etwa 2,4 Sekunden · erinnert bei längerem Verweilen.');
  assert.equal(MacFocus.detectionNote(en, 'face', en.customDelayActive),
               'A hand near your face. Proximity and touch cannot be told apart reliably. ' +
                   'A custom delay is active. Selecting a speed resets it.');
});
