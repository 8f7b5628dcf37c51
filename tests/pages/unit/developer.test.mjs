import assert from 'node:assert/strict';
import {test} from 'node:test';

import {loadPageScripts} from '../support/page_scripts.mjs';

const {MacDeveloper, MacPreferences, MORVI_MAC_COPY} = loadPageScripts('mac-i18n.js', 'mac.js');
const {de, en} = MORVI_MAC_COPY;

test('readouts: the performance record in the page language, "—" where nothing applies', () => {
  const measured = {inferenceMs: 23, cpuPercent: 12.34, thermal: 1, firstAnalysisMs: 1500,
                    width: 640, height: 480};
  const none = {actualResolution: '—', analysisRate: '—', analysisTime: '—',
                cameraStartTime: '—', cpuLoad: '—', thermal: '—'};
  const cases = [
    // [name, performance, status, rate, copy, locale, expected]
    ['German, running', measured, 2, 25, de, 'de', {
      actualResolution: '640 × 480', analysisRate: '25', analysisTime: '23 ms',
      cameraStartTime: '1,5 s', cpuLoad: '12,3 %', thermal: 'Leicht erhöht'}],
    ['English, running', measured, 2, 12.56, en, 'en', {
      actualResolution: '640 × 480', analysisRate: '12.6', analysisTime: '23 ms',
      cameraStartTime: '1.5 s', cpuLoad: '12.3 %', thermal: 'Fair'}],
    // Rate and analysis time mean something only while detection analyses.
    ['stopped', measured, 0, 25, de, 'de', {
      ...none, actualResolution: '640 × 480', cameraStartTime: '1,5 s', cpuLoad: '12,3 %',
      thermal: 'Leicht erhöht'}],
    ['no face', {...measured, firstAnalysisMs: 1234.5}, 12, 0, de, 'de', {
      actualResolution: '640 × 480', analysisRate: '0', analysisTime: '23 ms',
      cameraStartTime: '1,23 s', cpuLoad: '12,3 %', thermal: 'Leicht erhöht'}],
    ['no record', undefined, 2, 0, de, 'de', {...none, analysisRate: '0'}],
    ['nothing measured yet', {width: 0, height: 0, firstAnalysisMs: null, thermal: 4,
                              cpuPercent: null}, 3, 0, de, 'de', none],
    ['odd values', {width: 1280, height: 'x', inferenceMs: '23', thermal: 1.5,
                    cpuPercent: Infinity, firstAnalysisMs: NaN}, 13, NaN, de, 'de', none],
    // A resolution is no amount: no thousands separator.
    ['detail size', {width: 1280, height: 720, thermal: 3}, 2, 14.95, de, 'de', {
      ...none, actualResolution: '1280 × 720', analysisRate: '15', thermal: 'Sehr hoch'}],
  ];
  for (const [name, performance, status, rate, copy, locale, expected] of cases) {
    assert.deepEqual({...MacDeveloper.readouts(performance, status, rate, copy, locale)}, expected,
                     name);
  }
});

test('sampleRate: frames per second between samples at least 2 s apart', () => {
  const steps = [
    // [frames, now, rate after the step]
    [undefined, 0, 0],      // no counter: no sample yet
    [100, 600, 0],          // first sample
    [130, 1800, 0],         // 1.2 s later: too soon
    [160, 3000, 25],        // 2.4 s after the sample: 60 frames
    [175, 4000, 25],
    [220, 5000, 30],        // exactly 2 s
    [10, 7000, 0],          // the counter went back: no growth
    [Infinity, 9500, 0],    // not a count: the sample stays
    [50, 9500, 16],         // 40 frames in 2.5 s
  ];
  let sample = null;
  let rate = 0;
  for (const [frames, now, expected] of steps) {
    ({sample, rate} = MacDeveloper.sampleRate(sample, rate, frames, now));
    assert.equal(rate, expected, `${frames} at ${now}`);
  }
});

test('number: at most the given decimals, grouped by the page language', () => {
  assert.equal(MacDeveloper.number(1234.56, 'de', 1), '1.234,6');
  assert.equal(MacDeveloper.number(1234.56, 'en', 1), '1,234.6');
  assert.equal(MacDeveloper.number(1234.56, 'de', 0, false), '1235');
  assert.equal(MacDeveloper.number(0.8, 'de', 2), '0,8');
});

test('testValuesActive: any developer value away from its default', () => {
  const defaults = MacPreferences.developerDefaults();
  const prefs = MacPreferences.defaults();
  assert.equal(MacDeveloper.testValuesActive(prefs, defaults), false);
  // Values outside the developer set do not count.
  assert.equal(MacDeveloper.testValuesActive({...prefs, intensity: 3, developer: true}, defaults),
               false);
  for (const [key, value] of Object.entries({nativeCue: false, blur: 4.1, fadeOut: 850,
                                             delay: 1.3, sensitivity: 'native_more',
                                             logging: true})) {
    assert.equal(MacDeveloper.testValuesActive({...prefs, [key]: value}, defaults), true, key);
  }
});
