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

describe('change', () => {
  const oldSet = [
    {command: 'alpha_hint_enabled', args: {enabled: true}},
    {command: 'native_reaction_speed', args: {speed: 1, customDelay: 0}},
    {command: 'native_control', args: {action: 'native_medium'}},
    {command: 'native_quality', args: {detail: false, fallback: true}},
    {command: 'alpha_hint_renderer', args: {native: true}},
    {command: 'alpha_hint_style',
     args: {style: 'soft-focus', intensity: 2, animation: {blur: 2.7, fadeIn: 800, fadeOut: 800}}},
    {command: 'alpha_logging', args: {enabled: false}},
  ];

  async function openSettings(answers) {
    const page = await openPage(session, {answers});
    await page.page.locator('#settingsTab').click();
    await page.settle();
    const before = (await page.commands()).length;
    const settingsBefore = (await stored(page)).settings;
    return {page, settingsBefore, since: async () => (await page.commands()).slice(before)};
  }

  test('a rejected command puts the shell back onto the last acknowledged set', async () => {
    // Boot's push succeeds, the change is refused once, the rollback goes through.
    const {page, settingsBefore, since} = await openSettings({
      native_reaction_speed: [{value: null}, {error: 'Invalid reaction timing'}, {value: null}],
    });
    await page.page.locator('#speedPatient').click();
    await page.settle();
    assert.deepEqual(await since(), [
      {command: 'native_reaction_speed', args: {speed: 2, customDelay: 0}},
      ...oldSet,
    ]);
    assert.equal((await stored(page)).settings, settingsBefore);
    assert.equal(await page.page.locator('#speedBalanced').getAttribute('aria-pressed'), 'true');
    assert.equal(await page.text('#error'), 'Das hat nicht geklappt. Bitte versuche es erneut.');
    // The page stays usable.
    await page.page.locator('#speedFast').click();
    await page.settle();
    assert.equal((await stored(page)).settings.includes('"speed":0'), true);
    await page.close();
  });

  test('a failed rollback locks the page until it is reloaded', async () => {
    const {page, settingsBefore, since} = await openSettings({
      native_reaction_speed: [{value: null}, {error: 'Invalid reaction timing'}],
      alpha_hint_enabled: [{value: null}, {error: 'offline'}],
      native_snapshot: {value: {enabled: true, status: 2, camera: 'Cam', hintActive: false,
                                snoozeUntil: null}},
    });
    await page.page.locator('#speedPatient').click();
    await page.settle();
    // The rollback stops at its first refused command.
    assert.deepEqual((await since()).map((call) => call.command),
                     ['native_reaction_speed', 'alpha_hint_enabled']);
    assert.equal((await stored(page)).settings, settingsBefore);
    assert.equal(await page.text('#error'),
                 'Die Verbindung zu Morvi ist unterbrochen. Bitte öffne die App erneut.');
    await page.page.locator('#focusTab').click();
    assert.equal(await page.text('#focusTitle'), 'Morvi startet.');
    assert.equal(await page.page.locator('#primaryAction').isDisabled(), true);

    // Every action is dropped from now on; polls go on, and the tab change ends the preview's
    // lease.
    const afterLock = (await page.commands()).length;
    await page.emit('morvi:control', 'hint_preview');
    await page.page.locator('#settingsTab').click();
    for (const control of ['#speedFast', '#visualToggle', '#detectionMode', '#settingsChooseCamera']) {
      assert.equal(await page.page.locator(control).isDisabled(), true, control);
    }
    await page.tick(600);
    const later = (await page.commands()).slice(afterLock)
                      .filter((call) => call.command !== 'native_preview' || call.args.enabled)
                      .map((call) => call.command);
    assert.deepEqual([...new Set(later)], ['native_snapshot']);
    await page.close();
  });
});
