#!/usr/bin/env node
// Copies the main page's three fonts (latin subsets, variable) and the serif's licence from the
// npm font packages into spike-dist/fonts/, under the names the style sheet loads them by. The
// files are committed, so the pages and the embedded asset set need no npm step; run this after
// updating a font package (`npm ci` first) and commit the result. The licences of the two fonts
// whose licence is not an asset are kept in licenses/.
import {copyFileSync, mkdirSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

export const root = fileURLToPath(new URL('..', import.meta.url));
const packages = join(root, 'node_modules');

// Each committed file and the package file it is a copy of.
export const fontFiles = [
  {
    from: '@fontsource-variable/instrument-sans/files/instrument-sans-latin-wght-normal.woff2',
    to: 'spike-dist/fonts/instrument-sans-400-700-latin.woff2',
  },
  {
    from: '@fontsource-variable/fraunces/files/fraunces-latin-wght-italic.woff2',
    to: 'spike-dist/fonts/fraunces-100-900-italic-latin.woff2',
  },
  {
    from: '@fontsource-variable/spline-sans-mono/files/spline-sans-mono-latin-wght-normal.woff2',
    to: 'spike-dist/fonts/spline-sans-mono-300-500-latin.woff2',
  },
  {from: '@fontsource-variable/fraunces/LICENSE', to: 'spike-dist/fonts/FRAUNCES-LICENSE.txt'},
  {
    from: '@fontsource-variable/instrument-sans/LICENSE',
    to: 'licenses/INSTRUMENT-SANS-LICENSE.txt',
  },
  {
    from: '@fontsource-variable/spline-sans-mono/LICENSE',
    to: 'licenses/SPLINE-SANS-MONO-LICENSE.txt',
  },
].map(({from, to}) => ({from: join(packages, from), to: join(root, to)}));

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  for (const {from, to} of fontFiles) {
    mkdirSync(dirname(to), {recursive: true});
    copyFileSync(from, to);
    console.log(`${to.slice(root.length)} ← ${from.slice(packages.length + 1)}`);
  }
}
