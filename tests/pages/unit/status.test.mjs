import assert from 'node:assert/strict';
import {test} from 'node:test';

import {loadPageScripts} from '../support/page_scripts.mjs';

const {MacStatus} = loadPageScripts('mac.js');

// The page's presentation of a snapshot once booted, without a start-up view.
const shown = (status, {hintActive = false, face = false, failed = false} = {}) =>
  MacStatus.present(MacStatus.row(status, hintActive), null, failed, face);

test('each status shows its chip, title, text and action', () => {
  const cases = [
    // [status, options, chip, title, text, action, ring]
    [2, {}, 'active', 'activeTitle', 'activeText', 'pause', 'active'],
    [2, {hintActive: true}, 'active', 'cueTitle', 'cueText', 'pause', 'active'],
    [12, {}, 'uncertain', 'uncertain', 'trackingText', 'pause', 'uncertain'],
    [12, {face: true}, 'uncertain', 'uncertain', 'faceTrackingText', 'pause', 'uncertain'],
    [13, {face: true}, 'uncertain', 'uncertain', 'handTrackingText', 'pause', 'uncertain'],
    [14, {}, 'attention', 'analysisWaitingTitle', 'analysisWaitingText', 'pause', 'active'],
    [3, {}, 'paused', 'pausedTitle', 'pausedText', 'resume', 'paused'],
    [4, {}, 'attention', 'deniedTitle', 'deniedText', 'retry', 'idle'],
    [5, {}, 'attention', 'unavailableTitle', 'unavailableText', 'retry', 'idle'],
    [10, {}, 'attention', 'unavailableTitle', 'unavailableText', 'retry', 'idle'],
    [6, {}, 'attention', 'errorTitle', 'errorText', 'retry', 'idle'],
    [8, {}, 'paused', 'sleepTitle', 'sleepText', 'start', 'paused'],
    [0, {}, 'ready', 'readyTitle', 'readyText', 'start', 'idle'],
    [0, {face: true}, 'ready', 'readyTitle', 'faceReadyText', 'start', 'idle'],
    // 7 is never sent and unknown values look like a stopped engine.
    [7, {}, 'ready', 'readyTitle', 'readyText', 'start', 'idle'],
    [99, {hintActive: true}, 'ready', 'readyTitle', 'readyText', 'start', 'idle'],
    // A failed boot keeps the row's action but names the failure.
    [4, {failed: true}, 'attention', 'startupFailedTitle', 'connectionError', 'retry', 'idle'],
    [2, {failed: true}, 'attention', 'startupFailedTitle', 'connectionError', 'pause', 'active'],
  ];
  for (const [status, options, chip, title, text, action, ring] of cases) {
    const result = shown(status, options);
    const label = `status ${status} ${JSON.stringify(options)}`;
    assert.deepEqual({...result}, {chip, title, text, action}, label);
    assert.equal(MacStatus.ring(result.chip, status), ring, label);
  }
});

test('the start-up view replaces every row and the failed boot', () => {
  const startup = {title: 'cameraStartingTitle', text: 'cameraStartingText'};
  for (const failed of [false, true]) {
    const result = MacStatus.present(MacStatus.row(4, false), startup, failed, true);
    assert.deepEqual({...result}, {chip: 'waiting', ...startup, action: 'starting'});
  }
});

const booted = {ready: true, failed: false, startingCamera: false, status: 0, startupStage: 0,
                loadingSince: null, now: 50000};

test('startupView: which start-up view a page state shows', () => {
  const cases = [
    // [page state, title, text]
    [{ready: false}, 'appStartingTitle', 'appStartingText'],
    [{ready: false, status: 11}, 'appStartingTitle', 'appStartingText'],
    [{failed: true, ready: false, status: 0}, null, null],
    [{failed: true, ready: false, status: 1}, 'cameraStartingTitle', 'cameraStartingText'],
    [{}, null, null],
    [{status: 2}, null, null],
    [{status: 2, startingCamera: true}, 'cameraStartingTitle', 'cameraStartingText'],
    [{status: 1}, 'cameraStartingTitle', 'cameraStartingText'],
    [{status: 9, startupStage: 2}, 'cameraStartingTitle', 'cameraStartingText'],
    [{status: 9, startupStage: undefined}, 'cameraStartingTitle', 'cameraStartingText'],
    [{status: 9, startupStage: 3}, 'analysisStartingTitle', 'analysisStartingText'],
    [{status: 11}, 'cameraChoiceTitle', 'chooseText'],
    [{status: 11, startingCamera: true}, 'cameraChoiceTitle', 'chooseText'],
  ];
  for (const [page, title, text] of cases) {
    const {view, loadingSince} = MacStatus.startupView({...booted, ...page});
    const label = JSON.stringify(page);
    assert.deepEqual(view === null ? [null, null] : [view.title, view.text], [title, text], label);
    assert.equal(loadingSince, view === null ? null : booted.now, label);
  }
});

test('startupView: after 12 s the text turns to the slow-start hint, except for the camera choice', () => {
  const cases = [
    // [page state, elapsed ms, text]
    [{ready: false}, 12000, 'appStartingText'],
    [{ready: false}, 12001, 'startupSlowText'],
    [{status: 1}, 13000, 'startupSlowText'],
    [{status: 9, startupStage: 3}, 13000, 'startupSlowText'],
    [{status: 11}, 600000, 'chooseText'],
  ];
  for (const [page, elapsed, text] of cases) {
    const since = booted.now - elapsed;
    const {view, loadingSince} = MacStatus.startupView({...booted, ...page, loadingSince: since});
    assert.equal(view.text, text, `${JSON.stringify(page)} after ${elapsed} ms`);
    assert.equal(loadingSince, since, 'the start is kept while the view lasts');
  }
});
