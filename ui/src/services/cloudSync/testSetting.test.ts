import { afterEach, describe, expect, it } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { installBridge, resetBridge } from '../../platform/host';
import { readBackRefused, TEST_SYNC_SETTING } from './testSetting';

afterEach(() => {
  resetBridge();
  window.history.replaceState({}, '', '/');
});

const off = { [TEST_SYNC_SETTING]: { readBackRefused: false } };

describe('readBackRefused', () => {
  it('is switched off only by the test host page setting', () => {
    window.history.replaceState({}, '', '/?view=main&host=ws&token=t0k&label=main');
    new FakeHost('main');
    expect(readBackRefused({})).toBe(true);
    expect(readBackRefused({ [TEST_SYNC_SETTING]: { readBackRefused: 'no' } })).toBe(true);
    expect(readBackRefused(off)).toBe(false);
  });

  it('stays on in the desktop program whatever the page holds', () => {
    installBridge({ name: 'webkit', ready: Promise.resolve(), send: () => undefined, onMessage: null, onClose: null });
    expect(readBackRefused(off)).toBe(true);
  });
});
