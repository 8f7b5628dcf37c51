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

test('asked to store again, the page writes every item anew and tells the shell its language', async (t) => {
  const cases = [
    // [stored language, language told, explicit]
    ['en', 'en', true],
    [null, 'de', false],
  ];
  for (const [stored, language, explicit] of cases) {
    await t.test(`stored language ${stored}`, async () => {
      const page = await openPage(session, {storage: stored === null ? {} : {'veld-mark.locale.v1': stored}});
      const before = await page.page.evaluate(() => {
        window.__written = [];
        const setItem = Storage.prototype.setItem;
        Storage.prototype.setItem = function (key, value) {
          window.__written.push(key);
          return setItem.call(this, key, value);
        };
        return Object.fromEntries(Object.entries(localStorage));
      });
      const toldBefore = (await languageCalls(page)).length;
      await page.emit('morvi:control', 'store-again');
      const [written, after] = await page.page.evaluate(
        () => [window.__written.sort(), Object.fromEntries(Object.entries(localStorage))]);
      assert.deepEqual(written, Object.keys(before).sort());
      assert.deepEqual(after, before);
      assert.deepEqual((await languageCalls(page)).slice(toldBefore),
                       [{command: 'set_app_locale', args: {locale: language, explicit}}]);
      await page.close();
    });
  }
});
