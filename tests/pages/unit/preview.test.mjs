import assert from 'node:assert/strict';
import {test} from 'node:test';

import {loadPageScripts} from '../support/page_scripts.mjs';

const {MacPreview} = loadPageScripts('mac-i18n.js', 'mac.js');

test('surface: only the settings tab of a visible page, switched on, with no introduction pending',
     () => {
       const cases = [
         // [onboardingVisible, tab, settingsOn, pageVisible, surface]
         [false, 'settings', true, true, 'settings'],
         [true, 'settings', true, true, null],
         [false, 'settings', false, true, null],
         [false, 'settings', true, false, null],
         [false, 'focus', true, true, null],
         [false, 'developer', true, true, null],
         [false, 'review', true, true, null],
       ];
       for (const [onboardingVisible, tab, settingsOn, pageVisible, surface] of cases) {
         assert.equal(MacPreview.surface(onboardingVisible, tab, settingsOn, pageVisible), surface,
                      JSON.stringify([onboardingVisible, tab, settingsOn, pageVisible]));
       }
     });

test('binding: the settings view\'s frame, picture, overlay and message', () => {
  assert.deepEqual({...MacPreview.binding('settings')}, {
    frame: 'cameraFrame', image: 'cameraImage', overlay: 'cameraLandmarks',
    message: 'cameraPreviewMessage'});
  assert.equal(MacPreview.binding(null), null);
});
