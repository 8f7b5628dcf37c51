import assert from 'node:assert/strict';
import {test} from 'node:test';

import {loadPageScripts} from '../support/page_scripts.mjs';

const {MacLocale} = loadPageScripts('moment.js');

test('MacLocale.resolve: a stored choice wins, otherwise the system tag decides', () => {
  const cases = [
    // [stored, system tag, page language]
    ['de', 'en-GB', 'de'],
    ['en', 'de-DE', 'en'],
    ['en', '', 'en'],
    // Only exactly "de" or "en" is a choice.
    ['EN', 'de-DE', 'de'],
    ['fr', 'de-DE', 'de'],
    ['fr', 'en-US', 'en'],
    [' en', 'de', 'de'],
    [null, 'en-US', 'en'],
    [undefined, 'de-AT', 'de'],
    // Tags are trimmed and lower-cased; every other language is English.
    ['', 'de-AT', 'de'],
    ['', '  DE  ', 'de'],
    ['', 'DE-ch', 'de'],
    ['', 'fr-FR', 'en'],
    ['', 'en', 'en'],
    ['', 'pt', 'en'],
    // No choice and no language: nothing.
    ['', '', null],
    ['', '   ', null],
    ['fr', null, null],
    ['', undefined, null],
  ];
  for (const [stored, tag, expected] of cases) {
    assert.equal(MacLocale.resolve(stored, tag), expected, `resolve(${stored}, ${tag})`);
  }
});
