import assert from 'node:assert/strict';
import {test} from 'node:test';

import {loadPageScripts} from '../support/page_scripts.mjs';

const {MacOnboarding} = loadPageScripts('mac.js');

const statuses = Array.from({length: 16}, (_, status) => status);
const choice = (button) => (button === null ? null : `${button.label}/${button.action}`);

test('permissionMode: denied by status or authorization first, then allowed', () => {
  const cases = [
    // [authorization, status, mode]
    [null, 0, 'ask'],
    [0, 2, 'ask'],
    [undefined, 3, 'ask'],
    [1, 0, 'allowed'],
    [1, 2, 'allowed'],
    [2, 0, 'denied'],
    [2, 2, 'denied'],
    [1, 4, 'denied'],
    [0, 4, 'denied'],
    [null, 4, 'denied'],
    // Only the numbers the shell answers count.
    ['1', 0, 'ask'],
    [3, 0, 'ask'],
  ];
  for (const [authorization, status, mode] of cases) {
    assert.equal(MacOnboarding.permissionMode(authorization, status), mode,
                 `authorization ${authorization}, status ${status}`);
  }
});

test('signalKey, faceSeen and cameraRunning over every status', () => {
  const signals = {12: 'lightHint', 5: 'unavailableText', 10: 'unavailableText', 6: 'errorText',
                   14: 'waitingFace'};
  for (const status of statuses) {
    for (const enabled of [true, undefined]) {
      assert.equal(MacOnboarding.signalKey(status, enabled), signals[status] ?? 'waitingText',
                   `${status}, enabled ${enabled}`);
    }
    // Detection that has ended is no start in progress.
    assert.equal(MacOnboarding.signalKey(status, false),
                 status === 0 ? 'unavailableText' : signals[status] ?? 'waitingText', `${status}`);
    assert.equal(MacOnboarding.faceSeen(status), status === 2 || status === 13, `${status}`);
    assert.equal(MacOnboarding.cameraRunning(status), [1, 2, 9, 11, 12, 13, 14].includes(status),
                 `${status}`);
  }
  assert.equal(MacOnboarding.faceSeen('2'), false);
});

test('view: each screen of the introduction', () => {
  const cases = [
    // [step, authorization, status,
    //  kind, progress step, title, text, points, icon, link, skip, signal, primary, face]
    [0, null, 0, 'intro', 0, 'welcomeBefore+welcomeEm+welcomeRest', 'introSentence', false, false,
     false, 'skip/next', null, 'next/next', false],
    // The welcome is the welcome whatever the camera does.
    [0, 2, 4, 'intro', 0, 'welcomeBefore+welcomeEm+welcomeRest', 'introSentence', false, false,
     false, 'skip/next', null, 'next/next', false],
    [1, null, 0, 'ask', 1, 'allowTitle', null, true, true, false, 'later/later', null,
     'allowCamera/allow', false],
    [1, 0, 2, 'ask', 1, 'allowTitle', null, true, true, false, 'later/later', null,
     'allowCamera/allow', false],
    [1, 1, 0, 'allowed', 1, 'allowedTitle', 'allowedText', true, true, false, 'later/later', null,
     'next/confirm', false],
    [1, 1, 3, 'allowed', 1, 'allowedTitle', 'allowedText', true, true, false, 'later/later', null,
     'next/confirm', false],
    [1, 2, 0, 'denied', 1, 'allowTitle', 'deniedExplain', false, true, true, 'later/later', null,
     'tryAgain/retry', false],
    [1, 1, 4, 'denied', 1, 'allowTitle', 'deniedExplain', false, true, true, 'later/later', null,
     'tryAgain/retry', false],
    // The check falls back to the denied screen, shown as the permission step.
    [2, 1, 4, 'denied', 1, 'allowTitle', 'deniedExplain', false, true, true, 'later/later', null,
     'tryAgain/retry', false],
    [2, 1, 2, 'check', 2, 'attentiveTitle', 'attentiveText', false, false, false, 'skip/finish',
     null, 'letsGo/finish', true],
    [2, null, 13, 'check', 2, 'attentiveTitle', 'attentiveText', false, false, false, 'skip/finish',
     null, 'letsGo/finish', true],
    // In the check the authorization no longer matters: only a denied status leaves it.
    [2, 2, 12, 'check', 2, 'checkTitle', 'checkText', false, false, false, 'skip/finish',
     'lightHint', null, false],
    [2, 1, 14, 'check', 2, 'checkTitle', 'checkText', false, false, false, 'skip/finish',
     'waitingFace', null, false],
    [2, 1, 5, 'check', 2, 'checkTitle', 'checkText', false, false, false, 'skip/finish',
     'unavailableText', 'tryAgain/retry', false],
    [2, 1, 10, 'check', 2, 'checkTitle', 'checkText', false, false, false, 'skip/finish',
     'unavailableText', 'tryAgain/retry', false],
    [2, 1, 6, 'check', 2, 'checkTitle', 'checkText', false, false, false, 'skip/finish',
     'errorText', 'tryAgain/retry', false],
  ];
  for (const [step, authorization, status, ...expected] of cases) {
    const view = MacOnboarding.view(step, authorization, status);
    const title = Array.isArray(view.title) ? view.title.join('+') : view.title;
    assert.deepEqual(
        [view.kind, view.step, title, view.text, view.points, view.icon, view.link,
         choice(view.skip), view.signal, choice(view.primary), view.face],
        expected, `step ${step}, authorization ${authorization}, status ${status}`);
  }
});

test('view: the check over every status, authorization and detection switch', () => {
  // Status 0 right after a start (detection on), paused (3) and asleep (8) wait with no button
  // of their own, like the starting statuses, which the start-up view covers.
  const expected = {
    0: 'check waitingText -', 1: 'check waitingText -', 2: 'check - letsGo',
    3: 'check waitingText -', 4: 'denied - tryAgain', 5: 'check unavailableText tryAgain',
    6: 'check errorText tryAgain', 7: 'check waitingText -', 8: 'check waitingText -',
    9: 'check waitingText -', 10: 'check unavailableText tryAgain', 11: 'check waitingText -',
    12: 'check lightHint -', 13: 'check - letsGo', 14: 'check waitingFace -',
    15: 'check waitingText -',
  };
  // Status 0 with detection off: the choice was cancelled or found no camera; waiting would
  // never end, so the check offers another try, as for an unavailable camera.
  const stopped = {...expected, 0: 'check unavailableText tryAgain'};
  for (const [enabled, table] of [[true, expected], [false, stopped]]) {
    for (const authorization of [null, 0, 1, 2]) {
      for (const status of statuses) {
        const view = MacOnboarding.view(2, authorization, status, enabled);
        assert.equal(`${view.kind} ${view.signal ?? '-'} ${view.primary?.label ?? '-'}`,
                     table[status],
                     `enabled ${enabled}, authorization ${authorization}, status ${status}`);
        if (view.primary?.label === 'tryAgain') {
          assert.equal(view.primary.action, 'retry');
        }
      }
    }
  }
});

test('view: the permission step over every status and authorization', () => {
  for (const authorization of [null, 0, 1, 2]) {
    for (const status of statuses) {
      const kind = status === 4 || authorization === 2 ? 'denied'
                   : authorization === 1 ? 'allowed' : 'ask';
      assert.equal(MacOnboarding.view(1, authorization, status).kind, kind,
                   `authorization ${authorization}, status ${status}`);
    }
  }
});

test('view: with no camera found, the allowed step says so and still goes on', () => {
  const cases = [
    // [authorization, status, present, kind, title, primary]
    [1, 0, false, 'missing', 'unavailableTitle', 'next/confirm'],
    [1, 5, false, 'missing', 'unavailableTitle', 'next/confirm'],
    [1, 0, true, 'allowed', 'allowedTitle', 'next/confirm'],
    [1, 0, null, 'allowed', 'allowedTitle', 'next/confirm'],
    // Denied and asking stay as they are: there the camera's absence is not the question.
    [2, 0, false, 'denied', 'allowTitle', 'tryAgain/retry'],
    [1, 4, false, 'denied', 'allowTitle', 'tryAgain/retry'],
    [0, 0, false, 'ask', 'allowTitle', 'allowCamera/allow'],
  ];
  for (const [authorization, status, present, kind, title, primary] of cases) {
    const view = MacOnboarding.view(1, authorization, status, false, present);
    const label = `authorization ${authorization}, status ${status}, present ${present}`;
    assert.equal(view.kind, kind, label);
    assert.equal(view.title, title, label);
    assert.equal(choice(view.primary), primary, label);
    if (kind === 'missing') {
      assert.equal(view.text, 'unavailableText');
      assert.equal(choice(view.skip), 'later/later');
    }
  }
  // The check does not ask for the camera's presence: its start tells.
  assert.equal(MacOnboarding.view(2, 1, 0, false, false).kind, 'check');
});

test('screenKey: a new step, kind or primary action is a new screen; a new signal is not', () => {
  const key = ([step, authorization, status, enabled, present]) =>
    MacOnboarding.screenKey(MacOnboarding.view(step, authorization, status, enabled, present));
  const cases = [
    // [before: step, authorization, status, enabled, present; after: the same; new screen]
    [[0, null, 0, true], [1, null, 0, true], true],
    [[1, 0, 0, true], [1, 2, 0, true], true],
    [[1, 1, 0, true, true], [1, 1, 0, true, false], true],
    [[1, 0, 0, true], [2, 0, 0, true], true],
    // The check: the face found brings "Los geht’s", a camera fault "Erneut versuchen".
    [[2, 1, 14, true], [2, 1, 2, true], true],
    [[2, 1, 14, true], [2, 1, 5, true], true],
    [[2, 1, 2, true], [2, 1, 4, true], true],
    // Only the signal line or the camera's state behind the same screen changes.
    [[2, 1, 14, true], [2, 1, 12, true], false],
    [[2, 1, 0, true], [2, 1, 14, true], false],
    [[2, 1, 2, true], [2, 1, 13, true], false],
    [[2, 1, 5, true], [2, 1, 6, true], false],
    [[0, null, 0, true], [0, 2, 4, true], false],
    [[1, 0, 0, true], [1, 0, 2, true], false],
  ];
  for (const [before, after, renewed] of cases) {
    assert.equal(key(before) !== key(after), renewed, `${before} → ${after}`);
  }
});
