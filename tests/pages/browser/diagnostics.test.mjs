import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {openPage, startBrowser} from './harness.mjs';

let session;
before(async () => {
  session = await startBrowser();
});
after(() => session.close());

const samples = async (page) =>
  (await page.calls()).filter((call) => call.command === 'alpha_diagnostic')
      .map((call) => call.args.sample);
const initialRecord = {
  sequence: 1,
  timerTotal: 0,
  heartbeatTotal: 0,
  videoChangesTotal: 0,
  attemptsTotal: 0,
  errorsTotal: 0,
  ipcFailures: 0,
  watchdogTotal: 0,
  restartsTotal: 0,
  running: false,
  paused: false,
  videoTime: -1,
  readyState: 0,
  videoPaused: true,
  trackLive: false,
  trackMuted: false,
  decodedFrames: -1,
  lastErrorKind: 'none',
  lastErrorStage: 'none',
  lastErrorAtMs: -1,
};

test('a full record at load, then one every second', async () => {
  const page = await openPage(session);
  const [first] = await samples(page);
  assert.deepEqual(Object.keys(first), Object.keys(initialRecord));
  assert.deepEqual(first, initialRecord);
  assert.equal((await page.calls())[0].command, 'alpha_diagnostic', 'the sampler runs first');
  await page.tick(1000);
  assert.deepEqual((await samples(page))[1], {...initialRecord, sequence: 2, heartbeatTotal: 1});
  await page.tick(3000);
  assert.deepEqual((await samples(page)).map((sample) => sample.sequence), [1, 2, 3, 4, 5]);
  await page.close();
});

test('while a sample is out, ticks only count; the next one carries them', async () => {
  const page = await openPage(session, {answers: {alpha_diagnostic: {hold: true}}});
  await page.tick(3000);
  assert.equal((await samples(page)).length, 1);
  await page.answer('alpha_diagnostic', {value: null});
  await page.release('alpha_diagnostic', {value: null});
  await page.tick(1000);
  assert.deepEqual((await samples(page))[1], {...initialRecord, sequence: 2, heartbeatTotal: 4});
  await page.close();
});

test('a rejected sample uses up its number and is counted in the next', async () => {
  const page = await openPage(session, {
    answers: {alpha_diagnostic: [{error: 'Diagnose nicht möglich'}, {value: null}]},
  });
  await page.tick(1000);
  assert.deepEqual((await samples(page))[1],
                   {...initialRecord, sequence: 2, heartbeatTotal: 1, ipcFailures: 1});
  assert.deepEqual(page.errors, []);
  assert.equal(await page.page.locator('#error').isHidden(), true, 'no message for the user');
  await page.close();
});

test('without the page global nothing is sent; a late one gets the count of seconds so far',
     async () => {
       const page = await openPage(session, {bridge: false});
       await page.tick(2000);
       await page.installBridge();
       assert.deepEqual(await samples(page), []);
       await page.tick(1000);
       assert.deepEqual(await samples(page), [{...initialRecord, sequence: 1, heartbeatTotal: 3}]);
       assert.deepEqual(page.errors, []);
       await page.close();
     });
