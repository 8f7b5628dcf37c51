import assert from 'node:assert/strict';
import {test} from 'node:test';

import {loadPageScripts} from '../support/page_scripts.mjs';

// Clock times are local: the cases are written for Berlin.
process.env.TZ = 'Europe/Berlin';

const {MacFocus, MORVI_MAC_COPY} = loadPageScripts('mac-i18n.js', 'mac.js');
const {de, en} = MORVI_MAC_COPY;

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

test('detectionNote: the area line, then the speed note', () => {
  assert.equal(MacFocus.detectionNote(de, 'mouth', de.speedNotes[1]),
               'Finger nahe am Mund. Etwa 2,4 Sekunden · erinnert bei längerem Verweilen.');
  assert.equal(MacFocus.detectionNote(en, 'face', en.customDelayActive),
               'A hand near your face. Proximity and touch cannot be told apart reliably. ' +
                   'A custom delay is active. Selecting a speed resets it.');
});
