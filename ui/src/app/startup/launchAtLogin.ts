// The desktop shell's launch-at-login plug-in.
import { bridge } from '../../platform/host';

export interface LaunchAtLogin {
  isEnabled: () => Promise<boolean>;
  enable: () => Promise<void>;
  disable: () => Promise<void>;
}

export const launchAtLogin: LaunchAtLogin = {
  isEnabled: async () => (await bridge().shell('autostart.isEnabled', {})) === true,
  enable: async () => {
    await bridge().shell('autostart.enable', {});
  },
  disable: async () => {
    await bridge().shell('autostart.disable', {});
  },
};
