import assert from 'node:assert/strict';
import {test} from 'node:test';

import {loadPageScripts} from '../support/page_scripts.mjs';

const {MORVI_MAC_COPY: copy} = loadPageScripts('mac-i18n.js');
const structured = {
  styles: (value) => typeof value === 'object' && !Array.isArray(value),
  sounds: (value) => Array.isArray(value) && value.length === 5,
  thermalStates: (value) => Array.isArray(value) && value.length === 4,
  speedNotes: (value) => Array.isArray(value) && value.length === 3,
};
const placeholders = (text) => (text.match(/\{(time|count|from|to)\}/g) ?? []).sort();

test('both copy tables hold the same 181 keys', () => {
  assert.deepEqual(Object.keys(copy).sort(), ['de', 'en']);
  assert.equal(Object.keys(copy.de).length, 181);
  assert.deepEqual(Object.keys(copy.en).sort(), Object.keys(copy.de).sort());
});

test('every value is a text, except the four lists, in both tables alike', () => {
  for (const [key, german] of Object.entries(copy.de)) {
    const english = copy.en[key];
    if (key in structured) {
      assert.ok(structured[key](german) && structured[key](english), key);
      continue;
    }
    assert.equal(typeof german, 'string', key);
    assert.equal(typeof english, 'string', key);
  }
  assert.deepEqual(Object.keys(copy.de.styles), ['soft-focus', 'color-wash', 'ambient-glow']);
  assert.deepEqual(Object.keys(copy.en.styles), Object.keys(copy.de.styles));
});

test('the two languages use the same placeholders, each at most once', () => {
  for (const [key, german] of Object.entries(copy.de)) {
    if (typeof german !== 'string') {
      continue;
    }
    const found = placeholders(german);
    assert.deepEqual(placeholders(copy.en[key]), found, key);
    assert.equal(new Set(found).size, found.length, key);
  }
  assert.deepEqual(placeholders(copy.de.hourTip), ['{count}', '{from}', '{to}']);
});

test('only the German welcome title begins with its emphasised word', () => {
  assert.equal(copy.de.welcomeBefore, '');
  assert.equal(copy.en.welcomeBefore, 'Notice ');
});

test('texts name this desktop\'s keys and places', () => {
  for (const language of ['de', 'en']) {
    for (const [key, value] of Object.entries(copy[language])) {
      const text = JSON.stringify(value);
      assert.doesNotMatch(text, /⌘|⇧|\bMac\b|macOS|Dock|Menüleiste|menu bar/, `${language}.${key}`);
    }
  }
});
