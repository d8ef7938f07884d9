// Decides, one poll at a time, whether an auto-start rule has kept its app in front long enough to
// start a session. Pure: the tracking context owns the state and acts on a "fire".

export const AUTO_START_POLL_MS = 5_000;
export const AUTO_START_HOLD_MS = 30_000;
export const AUTO_START_COOLDOWN_MS = 1_800_000;
export const AUTO_START_POLL_GAP_MS = 90_000;
export const WILDCARD_LATCH = '*';

/** The fields of a stored rule the match reads. */
export interface AutoStartRule {
  id: string;
  app_name: string;
  exe_path?: string | null;
  trigger_enabled: boolean;
  project_id: string | null;
}

export interface FrontmostWindow {
  app_name: string;
  exe_path?: string | null;
}

export interface AutoStartState {
  candidate: { ruleId: string; sinceMs: number } | null;
  latch: string | null;
  cooldowns: Readonly<Record<string, number>>;
  lastPollAtMs: number | null;
  autoStartedRuleId: string | null;
}

export type AutoStartIdleReason = 'tracking' | 'inactive-surface' | 'no-foreground' | 'no-match' | 'latched' | 'cooldown';

export type AutoStartDecision<R extends AutoStartRule = AutoStartRule> =
  | { kind: 'idle'; reason: AutoStartIdleReason }
  | { kind: 'waiting'; ruleId: string; remainingMs: number }
  | { kind: 'fire'; rule: R };

export interface AutoStartInput<R extends AutoStartRule = AutoStartRule> {
  nowMs: number;
  /** In the store's order: last changed first. */
  rules: readonly R[];
  window: FrontmostWindow | null;
  isTracking: boolean;
  surfaceActive: boolean;
}

export const initialAutoStartState = (): AutoStartState => ({
  candidate: null,
  latch: null,
  cooldowns: {},
  lastPollAtMs: null,
  autoStartedRuleId: null,
});

export function pathForm(path: string | null | undefined): string {
  let form = (path ?? '').trim().replace(/^"+|"+$/g, '').trim();
  if (form === '') return '';
  if (/^\\\\\?\\UNC\\/i.test(form)) form = '\\\\' + form.slice(8);
  else if (form.startsWith('\\\\?\\') || form.startsWith('\\\\.\\')) form = form.slice(4);
  form = form.replace(/\\/g, '/').toLowerCase();
  if (form.length > 1) form = form.replace(/\/+$/, '');
  return form;
}

export function baseName(form: string): string {
  const cut = Math.max(form.lastIndexOf('/'), form.lastIndexOf('\\'));
  return form.slice(cut + 1).trim().toLowerCase();
}

export function nameKey(name: string | null | undefined): string {
  return (name ?? '').trim().toLowerCase().trim().replace(/\.(exe|app)$/, '');
}

const IGNORED_EXECUTABLES = new Set([
  'zendaro',
  'lockapp',
  'logonui',
  'consent',
  'winlogon',
  // X11 lockers: some never report the screen as locked, so their window would otherwise count as
  // the app the person left in front.
  'xscreensaver',
  'light-locker',
  'gnome-screensaver',
  'xfce4-screensaver',
  'i3lock',
  'xsecurelock',
  'slock',
]);

const IGNORED_APP_NAMES = new Set(['zendaro', 'lockapp', 'logonui', 'loginwindow', 'window server', 'screensaverengine']);

export function isIgnoredWindow(window: FrontmostWindow): boolean {
  return IGNORED_EXECUTABLES.has(nameKey(baseName(pathForm(window.exe_path)))) || IGNORED_APP_NAMES.has(nameKey(window.app_name));
}

export function ruleMatches(rule: AutoStartRule, window: FrontmostWindow | null): boolean {
  if (!rule.trigger_enabled || !window || isIgnoredWindow(window)) return false;
  const w = pathForm(window.exe_path);
  const wb = nameKey(baseName(w));
  const wn = nameKey(window.app_name);
  const r = pathForm(rule.exe_path);
  if (r !== '' && w !== '') {
    if (r === w) return true;
    if (r.endsWith('.app') && w.startsWith(r + '/')) return true;
    const rb = nameKey(baseName(r));
    if (rb !== '' && wb !== '' && rb === wb) return true;
  }
  const rn = nameKey(rule.app_name);
  return rn !== '' && ((wn !== '' && rn === wn) || (wb !== '' && rn === wb));
}

export function evaluateAutoStart<R extends AutoStartRule>(
  state: AutoStartState,
  input: AutoStartInput<R>,
): { state: AutoStartState; decision: AutoStartDecision<R> } {
  const { nowMs, rules } = input;
  const ids = new Set(rules.map((rule) => rule.id));
  const cooldowns = Object.fromEntries(Object.entries(state.cooldowns).filter(([id, until]) => until > nowMs && ids.has(id)));
  let candidate = state.candidate;
  if (state.lastPollAtMs !== null) {
    const gap = nowMs - state.lastPollAtMs;
    if (gap > AUTO_START_POLL_GAP_MS || gap < 0) candidate = null;
  }
  let next: AutoStartState = { ...state, cooldowns, candidate, lastPollAtMs: nowMs };
  const idle = (reason: AutoStartIdleReason) => ({ state: { ...next, candidate: null }, decision: { kind: 'idle', reason } as const });

  if (input.isTracking) return idle('tracking');
  if (!input.surfaceActive) return idle('inactive-surface');
  if (!input.window || isIgnoredWindow(input.window)) return idle('no-foreground');

  const matching = rules.find((rule) => ruleMatches(rule, input.window));
  if (next.latch !== null && (!matching || (next.latch !== WILDCARD_LATCH && next.latch !== matching.id))) {
    next = { ...next, latch: null };
  }
  if (!matching) return idle('no-match');
  if (next.latch !== null) return idle('latched');
  if ((cooldowns[matching.id] ?? -Infinity) > nowMs) return idle('cooldown');

  if (!candidate || candidate.ruleId !== matching.id) candidate = { ruleId: matching.id, sinceMs: nowMs };
  next = { ...next, candidate };
  const held = nowMs - candidate.sinceMs;
  if (held >= AUTO_START_HOLD_MS) return { state: next, decision: { kind: 'fire', rule: matching } };
  return { state: next, decision: { kind: 'waiting', ruleId: matching.id, remainingMs: AUTO_START_HOLD_MS - held } };
}

export const fireStarted = (state: AutoStartState, ruleId: string): AutoStartState => ({
  ...state,
  candidate: null,
  latch: ruleId,
  autoStartedRuleId: ruleId,
});

export const fireNotActed = (state: AutoStartState): AutoStartState => ({ ...state, candidate: null });

export const manualStart = (state: AutoStartState): AutoStartState => ({ ...state, candidate: null, autoStartedRuleId: null });

export function manualStop(state: AutoStartState, nowMs: number): AutoStartState {
  const cooldowns =
    state.autoStartedRuleId === null ? state.cooldowns : { ...state.cooldowns, [state.autoStartedRuleId]: nowMs + AUTO_START_COOLDOWN_MS };
  return { ...state, cooldowns, candidate: null, latch: WILDCARD_LATCH, autoStartedRuleId: null };
}

/** The clock closed the session after a long gap (the machine slept): latch all, no cooldown. */
export const suspendStop = (state: AutoStartState): AutoStartState => ({
  ...state,
  candidate: null,
  latch: WILDCARD_LATCH,
  autoStartedRuleId: null,
});

const sameRule = (a: AutoStartRule, b: AutoStartRule) =>
  a.app_name === b.app_name && (a.exe_path ?? null) === (b.exe_path ?? null) && a.trigger_enabled === b.trigger_enabled && a.project_id === b.project_id;

/** An edited or removed rule starts over: no cooldown, no latch of its own, no candidate. */
export function rulesReloaded(state: AutoStartState, previous: readonly AutoStartRule[], next: readonly AutoStartRule[]): AutoStartState {
  const byId = new Map(next.map((rule) => [rule.id, rule]));
  const changed = new Set(
    previous.filter((rule) => {
      const now = byId.get(rule.id);
      return !now || !sameRule(rule, now);
    }).map((rule) => rule.id),
  );
  if (changed.size === 0) return state;
  return {
    ...state,
    cooldowns: Object.fromEntries(Object.entries(state.cooldowns).filter(([id]) => !changed.has(id))),
    latch: state.latch !== null && changed.has(state.latch) ? null : state.latch,
    candidate: state.candidate && changed.has(state.candidate.ruleId) ? null : state.candidate,
  };
}

export const AutoStartRuleMatcher = {
  initial: initialAutoStartState,
  evaluate: evaluateAutoStart,
  matches: ruleMatches,
  fireStarted,
  fireNotActed,
  manualStart,
  manualStop,
  suspendStop,
  rulesReloaded,
} as const;
