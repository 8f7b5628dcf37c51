import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {openPage, startBrowser} from './harness.mjs';

let session;
before(async () => {
  session = await startBrowser();
});
after(() => session.close());

const languageCalls = async (page) =>
  (await page.commands()).filter((call) => ['system_language', 'set_app_locale'].includes(call.command));
const pageLanguage = (page) =>
  page.page.evaluate(() => [document.documentElement.lang, document.getElementById('language').dataset.locale,
                            document.getElementById('statusChip').textContent]);
const chip = {de: 'Bereit', en: 'Ready'};

test('the page language from the stored choice, the web view and the system', async (t) => {
  const cases = [
    // [stored, web view language, system answer, page language, system asked, explicit]
    [null, 'en-US', 'de-AT', 'de', true, false],
    [null, 'de-DE', 'fr-FR', 'en', true, false],
    [null, 'de-DE', 'en-GB', 'en', true, false],
    [null, 'en-GB', '', 'en', true, false],
    [null, 'fr-FR', '  DE  ', 'de', true, false],
    ['en', 'de-DE', 'de-DE', 'en', false, true],
    ['de', 'en-US', 'en-US', 'de', false, true],
    ['EN', 'de-DE', 'de-CH', 'de', true, false],
    ['fr', 'de-DE', 'en-US', 'en', true, false],
  ];
  for (const [stored, webView, system, expected, asked, explicit] of cases) {
    await t.test(`stored ${stored}, web view ${webView}, system "${system}"`, async () => {
      const page = await openPage(session, {
        language: webView,
        storage: stored === null ? {} : {'veld-mark.locale.v1': stored},
        answers: {system_language: {value: system}},
      });
      const expectedCalls = [{command: 'set_app_locale', args: {locale: expected, explicit}}];
      if (asked) {
        expectedCalls.unshift({command: 'system_language', args: {}});
      }
      assert.deepEqual(await languageCalls(page), expectedCalls);
      assert.deepEqual(await pageLanguage(page), [expected, expected, chip[expected]]);
      await page.close();
    });
  }
});

test('the button switches and stores the language; twice returns to the first', async () => {
  const page = await openPage(session);
  await page.page.click('#language');
  assert.deepEqual(await pageLanguage(page), ['en', 'en', 'Ready']);
  assert.equal(await page.text('#focusTitle'), 'A quiet companion.');
  assert.equal(await page.text('#focusTab'), 'Focus');
  await page.page.click('#language');
  await page.settle();
  assert.deepEqual(await pageLanguage(page), ['de', 'de', 'Bereit']);
  assert.equal(await page.page.evaluate(() => localStorage.getItem('veld-mark.locale.v1')), 'de');
  assert.deepEqual((await languageCalls(page)).slice(2), [
    {command: 'set_app_locale', args: {locale: 'en', explicit: true}},
    {command: 'set_app_locale', args: {locale: 'de', explicit: true}},
  ]);
  await page.close();
});

test('a press during boot is an explicit choice that a late system answer does not undo', async () => {
  const page = await openPage(session, {answers: {system_language: {hold: true}}});
  assert.equal(await page.text('#focusTitle'), 'Morvi startet.');
  await page.page.click('#language');
  assert.equal(await page.text('#focusTitle'), 'Morvi is starting.');
  await page.release('system_language', {value: 'de-DE'});
  await page.settle();
  assert.deepEqual(await pageLanguage(page), ['en', 'en', 'Ready']);
  assert.deepEqual(await languageCalls(page), [
    {command: 'system_language', args: {}},
    {command: 'set_app_locale', args: {locale: 'en', explicit: true}},
    {command: 'set_app_locale', args: {locale: 'en', explicit: true}},
  ]);
  assert.equal(await page.page.evaluate(() => localStorage.getItem('veld-mark.locale.v1')), 'en');
  await page.close();
});

test('the language button works after a failed boot, and its errors show nothing', async () => {
  const page = await openPage(session, {bridge: false});
  await page.page.click('#language');
  assert.deepEqual(await pageLanguage(page), ['en', 'en', 'Check camera']);
  assert.equal(await page.text('#error'),
               'The connection to Morvi was interrupted. Please reopen the app.');
  assert.equal(await page.text('#focusTitle'), 'Morvi could not start.');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('asked to store again, the page writes every item anew, never without it, and reports it', async (t) => {
  const cases = [
    // [stored language, language told, explicit]
    ['en', 'en', true],
    [null, 'de', false],
  ];
  for (const [stored, language, explicit] of cases) {
    await t.test(`stored language ${stored}`, async () => {
      const page = await openPage(session, {storage: stored === null ? {} : {'veld-mark.locale.v1': stored}});
      const before = await page.page.evaluate(() => {
        // Each write with every item's value as it stands just before it.
        window.__writes = [];
        const record = (name, method) => {
          const original = Storage.prototype[method];
          Storage.prototype[method] = function (...args) {
            const held = Object.fromEntries(Object.entries(this));
            window.__writes.push([name, args[0], held]);
            return original.apply(this, args);
          };
        };
        record('set', 'setItem');
        record('remove', 'removeItem');
        record('clear', 'clear');
        return Object.fromEntries(Object.entries(localStorage));
      });
      const toldBefore = (await page.commands()).length;
      await page.emit('morvi:control', 'store-again');
      await page.settle();
      const [writes, after] = await page.page.evaluate(
        () => [window.__writes, Object.fromEntries(Object.entries(localStorage))]);
      // Twice each: first with a value that differs (a write of the value held is skipped by the
      // web view), then with its own.
      assert.deepEqual(writes.map(([name, key]) => `${name} ${key}`).sort(),
                       Object.keys(before).flatMap((key) => [`set ${key}`, `set ${key}`]).sort());
      for (const [, key, held] of writes) {
        assert.deepEqual(Object.keys(held).sort(), Object.keys(before).sort(), `before writing ${key}`);
      }
      assert.deepEqual(after, before);
      assert.deepEqual((await page.commands()).slice(toldBefore)
                         .filter((call) => ['set_app_locale', 'page_stored_again'].includes(call.command)),
                       [{command: 'set_app_locale', args: {locale: language, explicit}},
                        {command: 'page_stored_again', args: {}}]);
      await page.close();
    });
  }
});

test('a value left marked by a store-again that the disk cut short is read as it was', async () => {
  const mark = '\u0000morvi:storing-again';
  const page = await openPage(session, {
    storage: {'veld-mark.locale.v1': `en${mark}`, 'morvi.close-hint.v1': `seen${mark}`},
  });
  assert.deepEqual(await pageLanguage(page), ['en', 'en', 'Ready']);
  assert.deepEqual(await page.page.evaluate(() => [localStorage.getItem('veld-mark.locale.v1'),
                                                   localStorage.getItem('morvi.close-hint.v1')]),
                   ['en', 'seen']);
  await page.close();
});
