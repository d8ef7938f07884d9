// Where a Settings address ("tracking#apps", "help/updates", "Privacy") opens.

export type SettingsTabId =
  | 'general'
  | 'tracking'
  | 'notifications'
  | 'widget'
  | 'appearance'
  | 'workspace'
  | 'account'
  | 'help';

export interface SettingsTab {
  id: SettingsTabId;
  label: string;
  icon: string;
  /** Starts a new group in the tab list. */
  groupStart?: boolean;
}

export const SETTINGS_TABS: readonly SettingsTab[] = [
  { id: 'general', label: 'General', icon: 'settings' },
  { id: 'tracking', label: 'Tracking', icon: 'timer' },
  { id: 'notifications', label: 'Notifications', icon: 'bell' },
  { id: 'widget', label: 'Widget', icon: 'flame' },
  { id: 'appearance', label: 'Appearance', icon: 'sun' },
  { id: 'workspace', label: 'Workspace', icon: 'briefcase', groupStart: true },
  { id: 'account', label: 'Account', icon: 'user-round' },
  { id: 'help', label: 'Help', icon: 'circle-question-mark' },
];

export interface SettingsAddress {
  tab: SettingsTabId;
  section: string | null;
}

const ALIASES: Readonly<Record<string, SettingsAddress>> = {
  feedback: { tab: 'help', section: 'feedback' },
  support: { tab: 'help', section: 'feedback' },
  'whats-new': { tab: 'help', section: 'whats-new' },
  updates: { tab: 'help', section: 'updates' },
  about: { tab: 'help', section: 'updates' },
  diagnostics: { tab: 'help', section: 'updates' },
  shortcuts: { tab: 'help', section: 'shortcuts' },
  candle: { tab: 'widget', section: null },
  moments: { tab: 'widget', section: 'moments' },
  apps: { tab: 'tracking', section: 'apps' },
  privacy: { tab: 'tracking', section: 'apps' },
  autopilot: { tab: 'tracking', section: 'autopilot' },
  theme: { tab: 'appearance', section: null },
  members: { tab: 'workspace', section: 'members' },
  currency: { tab: 'workspace', section: 'billing' },
};

const TAB_IDS = new Set<string>(SETTINGS_TABS.map((tab) => tab.id));

export function isSettingsTab(value: string): value is SettingsTabId {
  return TAB_IDS.has(value);
}

/** A tab, optionally "#" or "/" and a section; known tabs first, then the aliases, else General. */
export function resolveSettingsAddress(address: string | null | undefined): SettingsAddress {
  const text = (address ?? '').trim().toLowerCase();
  const cut = text.search(/[#/]/);
  const head = cut < 0 ? text : text.slice(0, cut);
  const tail = cut < 0 ? '' : text.slice(cut + 1);
  const section = tail === '' ? null : tail;
  if (isSettingsTab(head)) return { tab: head, section };
  return ALIASES[head] ?? { tab: 'general', section: null };
}

const CAPTIONS: Partial<Record<SettingsTabId, string>> = {
  widget: 'Show, chime and the lines you mute stay on this device.',
  appearance: 'Your theme reaches every Zendaro window, and your account remembers it.',
  workspace: 'Your workspace name lives with your account; billing defaults save as you change them.',
  help: 'Feedback goes to the board with your version attached.',
};

export function footerCaption(tab: SettingsTabId): string {
  return CAPTIONS[tab] ?? 'Changes save as you make them.';
}
