import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {loadPageScripts} from '../support/page_scripts.mjs';

const {MacPreferences} = loadPageScripts('mac.js');

const keyOrder = ['visual', 'style', 'intensity', 'speed', 'developer', 'nativeCue', 'customBlur',
                  'blur', 'fadeIn', 'fadeOut', 'customDelay', 'delay', 'sensitivity', 'detail',
                  'fallback', 'logging'];
const MIGRATED = {'morvi.reaction-speed.migrated.v2': '1'};

// Loads from a storage holding `items`; objects are stored as their JSON text. Reads behave as the
// page's `read`: absent or empty gives the fallback.
function load(items = {}) {
  const texts = Object.fromEntries(Object.entries(items).map(
      ([key, value]) => [key, typeof value === 'string' ? value : JSON.stringify(value)]));
  const read = (key, fallback) => (texts[key] === undefined || texts[key] === '' ? fallback
                                                                                  : texts[key]);
  return MacPreferences.load(read);
}

// A stored current object on top of the defaults, as the page itself stores it.
const current = (values) => ({'morvi.settings.v3': {...MacPreferences.defaults(), ...values}});

// The same comparison for objects made in the page scripts' own context.
const plain = (value) => JSON.parse(JSON.stringify(value));

describe('loading', () => {
  test('a first launch gets the defaults, in the stored order, and still owes the speed migration',
       () => {
         const {prefs, speedMigrationPending} = load();
         assert.deepEqual(Object.keys(prefs), keyOrder);
         assert.deepEqual(plain(prefs), plain(MacPreferences.defaults()));
         assert.equal(speedMigrationPending, true);
       });

  test('the first boot pushes the seven commands in their order', () => {
    const {prefs} = load();
    // The engine's answer {"mode":"mouth","speed":1} puts its speed in before the push.
    const pushed = plain(MacPreferences.commands({...prefs, speed: 1}));
    assert.deepEqual(pushed, [
      ['alpha_hint_enabled', {enabled: true}],
      ['native_reaction_speed', {speed: 1, customDelay: 0}],
      ['native_control', {action: 'native_medium'}],
      ['native_quality', {detail: false, fallback: true}],
      ['alpha_hint_renderer', {native: true}],
      ['alpha_hint_style',
       {style: 'soft-focus', intensity: 2, animation: {blur: 2.7, fadeIn: 800, fadeOut: 800}}],
      ['alpha_logging', {enabled: false}],
    ]);
  });

  test('stored values of the wrong type fall back, values out of range are repaired or clamped',
       () => {
         const cases = [
           // [stored values, key, loaded value]
           [{intensity: 2.5}, 'intensity', 2],
           [{intensity: 3}, 'intensity', 3],
           [{intensity: '3'}, 'intensity', 2],
           [{blur: 0.3}, 'blur', 1.1],
           [{blur: 12}, 'blur', 10],
           [{fadeIn: 5000}, 'fadeIn', 3000],
           [{fadeOut: 20}, 'fadeOut', 150],
           [{delay: 0.2}, 'delay', 0.5],
           [{delay: 9}, 'delay', 5],
           [{visual: 'yes'}, 'visual', true],
           [{visual: false}, 'visual', false],
           [{logging: 1}, 'logging', false],
           [{style: 'desaturate'}, 'style', 'soft-focus'],
           [{style: 'color-wash'}, 'style', 'color-wash'],
           [{sensitivity: 'native_wide'}, 'sensitivity', 'native_medium'],
           [{sensitivity: 'native_more'}, 'sensitivity', 'native_more'],
           [{speed: 7}, 'speed', 1],
           [{speed: null}, 'speed', 1],
         ];
         for (const [values, key, expected] of cases) {
           const {prefs} = load({...current(values), ...MIGRATED});
           assert.equal(prefs[key], expected, JSON.stringify(values));
         }
       });

  test('numbers beyond what a double holds are no numbers', () => {
    const {prefs} = load({'morvi.settings.v3': '{"blur":1e400,"delay":-1e400}', ...MIGRATED});
    assert.equal(prefs.blur, 4);
    assert.equal(prefs.delay, 1.2);
  });

  test('the speed migration runs until the flag is set', () => {
    const cases = [
      // [stored speed, flag set, loaded speed]
      [2, false, 1],
      [1, false, 0],
      [0, false, 0],
      [2, true, 2],
      [1, true, 1],
      [0, true, 0],
      // Any other stored speed counts as balanced.
      ['fast', false, 1],
      [null, false, 1],
    ];
    for (const [speed, migrated, expected] of cases) {
      const {prefs, speedMigrationPending} =
          load({'morvi.settings.v3': {speed}, ...(migrated ? MIGRATED : {})});
      assert.equal(prefs.speed, expected, `speed ${speed}, flag ${migrated}`);
      assert.equal(speedMigrationPending, !migrated);
    }
  });

  test('the previous object\'s speed migrates only while there is no current object', () => {
    assert.equal(load({'morvi.settings.v2': {speed: 0}}).prefs.speed, 0);
    assert.equal(load({'morvi.settings.v2': {speed: 2}}).prefs.speed, 1);
    // A current object without a speed keeps the default and ignores the previous one.
    assert.equal(load({'morvi.settings.v3': {visual: true}, 'morvi.settings.v2': {speed: 0}})
                     .prefs.speed, 1);
  });

  test('an unusable current object counts as absent: the older stores are used and repaired', () => {
    for (const text of ['[]', '{"visual":', 'null', '"text"', '3']) {
      const {prefs} = load({
        'morvi.settings.v3': text,
        'morvi.settings.v2': {visual: false, nativeCue: false, fadeIn: 900},
        'morvi.alpha.blur-animation.v1': {blur: 5, fadeIn: 1000, fadeOut: 300},
        ...MIGRATED,
      });
      assert.deepEqual(
          [prefs.visual, prefs.nativeCue, prefs.fadeIn, prefs.fadeOut, prefs.blur, prefs.customBlur],
          [false, true, 900, 300, 5, true], text);
    }
  });
});

describe('older stores', () => {
  test('the legacy style and strength are the defaults, a stored object overrides them', () => {
    const cases = [
      // [legacy style, legacy strength, stored values, style, intensity]
      ['ambient-glow', '3', null, 'ambient-glow', 3],
      ['wash-focus', '1', null, 'soft-focus', 1],
      ['', '7', null, 'soft-focus', 2],
      ['', 'strong', null, 'soft-focus', 2],
      ['color-wash', '3', {style: 'soft-focus', intensity: 1}, 'soft-focus', 1],
      // A stored text that names no offered style is repaired to the first one, not the legacy's.
      ['color-wash', '3', {style: 'lavender-vignette', intensity: '1'}, 'soft-focus', 3],
    ];
    for (const [style, strength, values, expectedStyle, expectedIntensity] of cases) {
      const items = {'morvi.alpha.hint-style.v1': style, 'morvi.alpha.hint-intensity.v1': strength};
      if (values !== null) {
        items['morvi.settings.v3'] = values;
      }
      const {prefs} = load(items);
      assert.deepEqual([prefs.style, prefs.intensity], [expectedStyle, expectedIntensity],
                       JSON.stringify([style, strength, values]));
    }
  });

  test('fades of the previous object stay unless they are its old defaults', () => {
    const cases = [
      // [previous values, legacy animation, fadeIn, fadeOut]
      [{fadeIn: 650, fadeOut: 450}, null, 800, 800],
      [{fadeIn: 650, fadeOut: 450}, {fadeIn: 1000, fadeOut: 300}, 1000, 300],
      [{fadeIn: 900, fadeOut: 600}, {fadeIn: 1000, fadeOut: 300}, 900, 600],
      [{fadeIn: '900'}, {fadeIn: 1000}, 1000, 800],
      [null, {fadeIn: 5000, fadeOut: 'slow'}, 3000, 800],
      [null, null, 800, 800],
    ];
    for (const [previous, animation, fadeIn, fadeOut] of cases) {
      const items = {};
      if (previous !== null) {
        items['morvi.settings.v2'] = previous;
      }
      if (animation !== null) {
        items['morvi.alpha.blur-animation.v1'] = animation;
      }
      const {prefs} = load(items);
      assert.deepEqual([prefs.fadeIn, prefs.fadeOut], [fadeIn, fadeOut],
                       JSON.stringify([previous, animation]));
    }
  });

  test('the legacy blur becomes the own blur only when it differs from the strength\'s', () => {
    const cases = [
      // [previous values, legacy animation, blur, customBlur]
      [null, {blur: 2.7}, 2.7, false],
      [null, {blur: 5}, 5, true],
      [{intensity: 3}, {blur: 4}, 4, false],
      [{intensity: 1}, {blur: 2.7}, 2.7, true],
      [null, null, 4, false],
      [null, {blur: 0.2}, 1.1, true],
      // An own blur of the previous object is kept as it is.
      [{customBlur: true, blur: 6}, {blur: 2.7}, 6, true],
      [{customBlur: false, blur: 6}, {blur: 2.7}, 2.7, false],
    ];
    for (const [previous, animation, blur, customBlur] of cases) {
      const items = {};
      if (previous !== null) {
        items['morvi.settings.v2'] = previous;
      }
      if (animation !== null) {
        items['morvi.alpha.blur-animation.v1'] = animation;
      }
      const {prefs} = load(items);
      assert.deepEqual([prefs.blur, prefs.customBlur], [blur, customBlur],
                       JSON.stringify([previous, animation]));
    }
  });

  test('once a current object exists the older stores no longer repair it', () => {
    const {prefs} = load({
      ...current({nativeCue: false, fadeIn: 650, blur: 6, customBlur: false}),
      'morvi.settings.v2': {fadeIn: 1200},
      'morvi.alpha.blur-animation.v1': {blur: 5, fadeIn: 1000},
      ...MIGRATED,
    });
    assert.deepEqual([prefs.nativeCue, prefs.fadeIn, prefs.blur, prefs.customBlur],
                     [false, 650, 6, false]);
  });
});

describe('commands and cue configuration', () => {
  const base = MacPreferences.defaults();
  const names = (next) =>
      plain(MacPreferences.commands({...base, ...next}, base).map(([name]) => name));

  test('a change sends only the commands of its keys, in the fixed order', () => {
    const cases = [
      [{developer: true}, []],
      [{visual: false}, ['alpha_hint_enabled']],
      [{delay: 2}, ['native_reaction_speed']],
      [{fallback: false, logging: true}, ['native_quality', 'alpha_logging']],
      [{fadeOut: 500, visual: false}, ['alpha_hint_enabled', 'alpha_hint_style']],
      [{...MacPreferences.developerDefaults(), nativeCue: false, sensitivity: 'native_more',
        logging: true},
       ['native_control', 'alpha_hint_renderer', 'alpha_logging']],
    ];
    for (const [patch, expected] of cases) {
      assert.deepEqual(names(patch), expected, JSON.stringify(patch));
    }
  });

  test('the reaction speed carries the own delay only while it is on', () => {
    const speedArgs = (values) =>
        plain(MacPreferences.commands({...base, ...values}, base)[0][1]);
    assert.deepEqual(speedArgs({speed: 2, delay: 3}), {speed: 2, customDelay: 0});
    assert.deepEqual(speedArgs({customDelay: true, delay: 3}), {speed: 1, customDelay: 3});
  });

  test('the cue blur is the own blur when switched on, else the strength\'s', () => {
    const cases = [
      // [values, blur]
      [{intensity: 1}, 1.4],
      [{intensity: 2}, 2.7],
      [{intensity: 3}, 4],
      [{intensity: 3, blur: 7}, 4],
      [{intensity: 1, blur: 7, customBlur: true}, 7],
    ];
    for (const [values, blur] of cases) {
      assert.equal(MacPreferences.config({...base, ...values}).animation.blur, blur,
                   JSON.stringify(values));
    }
  });

  test('the developer values are the last eleven keys with their defaults', () => {
    const developer = MacPreferences.developerDefaults();
    assert.deepEqual(Object.keys(developer), keyOrder.slice(5));
    for (const key of Object.keys(developer)) {
      assert.equal(developer[key], base[key], key);
    }
  });
});
