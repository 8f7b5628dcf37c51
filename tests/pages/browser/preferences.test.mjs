import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';

import {openPage, startBrowser} from './harness.mjs';

let session;
before(async () => {
  session = await startBrowser();
});
after(() => session.close());

const preferenceCommands = ['alpha_hint_enabled', 'native_reaction_speed', 'native_control',
                            'native_quality', 'alpha_hint_renderer', 'alpha_hint_style',
                            'alpha_logging'];
const stored = (page) => page.page.evaluate(() => ({
  settings: localStorage.getItem('morvi.settings.v3'),
  migrated: localStorage.getItem('morvi.reaction-speed.migrated.v2'),
}));

describe('boot', () => {
  test('keeps the stored settings: pushes them and stores them again, key for key', async () => {
    const settings = {
      visual: false, style: 'color-wash', intensity: 3, speed: 2, developer: true,
      nativeCue: false, customBlur: true, blur: 6.5, fadeIn: 1200, fadeOut: 300,
      customDelay: true, delay: 3.5, sensitivity: 'native_more', detail: true, fallback: false,
      logging: false,
    };
    const page = await openPage(session, {
      storage: {'morvi.settings.v3': JSON.stringify(settings),
                'morvi.reaction-speed.migrated.v2': '1'},
      answers: {native_detection_settings: {value: '{"mode":"mouth","speed":2}'}},
    });
    const pushed = (await page.commands()).filter((call) =>
      preferenceCommands.includes(call.command));
    assert.deepEqual(pushed, [
      {command: 'alpha_hint_enabled', args: {enabled: false}},
      {command: 'native_reaction_speed', args: {speed: 2, customDelay: 3.5}},
      {command: 'native_control', args: {action: 'native_more'}},
      {command: 'native_quality', args: {detail: true, fallback: false}},
      {command: 'alpha_hint_renderer', args: {native: false}},
      {command: 'alpha_hint_style',
       args: {style: 'color-wash', intensity: 3, animation: {blur: 6.5, fadeIn: 1200, fadeOut: 300}}},
      {command: 'alpha_logging', args: {enabled: false}},
    ]);
    assert.deepEqual(await stored(page),
                     {settings: JSON.stringify(settings), migrated: '1'});
    await page.close();
  });

  test('a first boot stores the sixteen keys in order with the migration flag', async () => {
    const page = await openPage(session);
    const {settings, migrated} = await stored(page);
    assert.equal(settings, JSON.stringify({
      visual: true, style: 'soft-focus', intensity: 2, speed: 1, developer: false, nativeCue: true,
      customBlur: false, blur: 4, fadeIn: 800, fadeOut: 800, customDelay: false, delay: 1.2,
      sensitivity: 'native_medium', detail: false, fallback: true, logging: false,
    }));
    assert.equal(migrated, '1');
    await page.close();
  });

  test('a failed boot stores nothing', async () => {
    const page = await openPage(session, {
      storage: {'morvi.settings.v3': '{"speed":2}'},
      answers: {alpha_hint_style: {error: 'Ungültige Unschärfe'}},
    });
    assert.deepEqual(await stored(page), {settings: '{"speed":2}', migrated: null});
    await page.close();
  });
});
