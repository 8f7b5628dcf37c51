// The committed fonts: exactly the style sheet's files, unchanged copies of the npm packages'
// files, under the SIL Open Font License 1.1, and variable faces whose axes cover the weights
// that mac.css declares for them.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {readdirSync, readFileSync} from 'node:fs';
import {join} from 'node:path';
import {test} from 'node:test';

import {fontFiles, root} from '../../../scripts/extract-fonts.mjs';

const fonts = join(root, 'spike-dist', 'fonts');

test('the fonts folder holds the three fonts and the serif\'s licence, nothing else', () => {
  assert.deepEqual(readdirSync(fonts).sort(), [
    'FRAUNCES-LICENSE.txt',
    'fraunces-100-900-italic-latin.woff2',
    'instrument-sans-400-700-latin.woff2',
    'spline-sans-mono-300-500-latin.woff2',
  ]);
});

test('every committed font and licence equals its npm package\'s file', () => {
  for (const {from, to} of fontFiles) {
    assert.ok(readFileSync(to).equals(readFileSync(from)),
              `${to} differs from ${from}: run scripts/extract-fonts.mjs`);
  }
});

test('each font package is licensed under the SIL Open Font License 1.1', () => {
  const packages =
      new Set(fontFiles.map(({from}) => from.replace(/\/(files\/[^/]+|LICENSE)$/, '')));
  assert.equal(packages.size, 3);
  for (const folder of packages) {
    const manifest = JSON.parse(readFileSync(join(folder, 'package.json'), 'utf8'));
    assert.equal(manifest.license, 'OFL-1.1', folder);
  }
  for (const {to} of fontFiles.filter(({to}) => to.endsWith('.txt'))) {
    const text = readFileSync(to, 'utf8');
    assert.match(text, /SIL OPEN FONT LICENSE Version 1\.1/, to);
    assert.match(text, /^Copyright \d{4} The .+ Project Authors/, to);
  }
});

// Reads family, style and axes with fontTools (Debian's python3-fonttools, with python3-brotli
// for WOFF2).
function describeFont(file) {
  const script = `
import json, sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
axes = {a.axisTag: [a.minValue, a.maxValue] for a in font['fvar'].axes} if 'fvar' in font else {}
print(json.dumps({'family': font['name'].getDebugName(1),
                  'italic': bool(font['OS/2'].fsSelection & 1), 'axes': axes}))`;
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, file], {encoding: 'utf8'}));
}

test('each font is the variable face the style sheet declares, its weights within the axis', () => {
  const css = readFileSync(join(root, 'spike-dist', 'mac.css'), 'utf8');
  const faces = [...css.matchAll(/@font-face\s*{([^}]*)}/g)].map(([, body]) => ({
    family: /font-family:\s*"([^"]+)"/.exec(body)[1],
    style: /font-style:\s*(\w+)/.exec(body)[1],
    weights: /font-weight:\s*(\d+)\s+(\d+)/.exec(body).slice(1).map(Number),
    file: /url\("fonts\/([^"]+)"\)/.exec(body)[1],
    display: /font-display:\s*(\w+)/.exec(body)[1],
  }));
  assert.deepEqual(faces.map(({family, file}) => [family, file]), [
    ['Instrument Sans', 'instrument-sans-400-700-latin.woff2'],
    ['Fraunces', 'fraunces-100-900-italic-latin.woff2'],
    ['Spline Sans Mono', 'spline-sans-mono-300-500-latin.woff2'],
  ]);
  for (const face of faces) {
    const font = describeFont(join(fonts, face.file));
    assert.equal(face.display, 'swap');
    assert.equal(font.family, face.family);
    assert.equal(font.italic, face.style === 'italic', face.family);
    const [low, high] = font.axes.wght ?? [];
    assert.ok(low <= face.weights[0] && face.weights[1] <= high,
              `${face.family}: weights ${face.weights} outside its axis ${font.axes.wght}`);
  }
});
