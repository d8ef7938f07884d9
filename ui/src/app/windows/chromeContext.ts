// What the main window's chrome needs to know about this device: platform, theme colour, popup size.
import type { PlatformKind } from '../../platform';
import { readLocalSwitch } from '../../services/localSwitches';
import { getThemePreference, resolveTheme } from '../../services/theme';
import type { ChromeContext } from './windowChrome';
import { popupSize } from './popupSize';
import { windowBackgroundColor } from './windowColors';

export function chromeContext(platform: PlatformKind): ChromeContext {
  return {
    platform,
    background: windowBackgroundColor(resolveTheme(getThemePreference()), platform),
    popup: popupSize(platform, readLocalSwitch('popup-size')),
  };
}
