// Loads page scripts of spike-dist/ into a fresh script context without a page, the way the page
// loads them: plain scripts sharing one global object. Returns that global object.
import {readFileSync} from 'node:fs';
import vm from 'node:vm';

const dist = new URL('../../../spike-dist/', import.meta.url);

export function loadPageScripts(...names) {
  const context = vm.createContext({});
  for (const name of names) {
    const file = new URL(name, dist);
    vm.runInContext(readFileSync(file, 'utf8'), context, {filename: file.pathname});
  }
  return context;
}
