// The screen-recording permission the `mac` step asks for: the status the native side answers,
// the ask itself, and the step's controller as pure transitions so the screen only wires events.
import { invoke } from '../../../platform';

export type CaptureStatus = 'granted' | 'not_granted' | 'not_required' | 'unknown';
export type CaptureStage = 'checking' | 'ready' | 'asked' | 'failed';

export const ASKED_KEY = 'zendaro:screen-capture-asked';

const KNOWN: readonly CaptureStatus[] = ['granted', 'not_granted', 'not_required'];

/** Any answer the native side does not name, a failure, or a page outside the host reads "unknown". */
export function captureStatusOf(answer: unknown): CaptureStatus {
  return typeof answer === 'string' && (KNOWN as readonly string[]).includes(answer) ? (answer as CaptureStatus) : 'unknown';
}

export const isAllowed = (status: CaptureStatus) => status === 'granted' || status === 'not_required';

export interface CaptureCommands {
  status: () => Promise<CaptureStatus>;
  request: () => Promise<CaptureStatus>;
  /** True when the settings pane opened. */
  openSettings: () => Promise<boolean>;
  readAsked: () => boolean;
  storeAsked: () => void;
}

export interface AskResult {
  status: CaptureStatus;
  prompted: boolean;
  opened: boolean;
}

export async function askScreenCapture(commands: CaptureCommands): Promise<AskResult> {
  const askedBefore = commands.readAsked();
  const status = await commands.request();
  if (isAllowed(status)) return { status, prompted: false, opened: false };
  if (status === 'not_granted' && !askedBefore) {
    // The system showed its own prompt; the next press goes to the settings pane.
    commands.storeAsked();
    return { status, prompted: true, opened: false };
  }
  return { status, prompted: false, opened: await commands.openSettings() };
}

export interface CaptureState {
  status: CaptureStatus;
  stage: CaptureStage;
  busy: boolean;
}

export function initialCapture(lastReported: CaptureStatus): CaptureState {
  return { status: lastReported, stage: lastReported === 'unknown' ? 'checking' : 'ready', busy: false };
}

/** A recheck's answer; `report` is the status to hand back to the journey, or null. */
export function afterRecheck(state: CaptureState, answer: CaptureStatus): { state: CaptureState; report: CaptureStatus | null } {
  const stage = state.stage === 'checking' ? 'ready' : state.stage;
  // A lost answer after a known one must not overwrite it.
  if (answer === 'unknown' && state.stage !== 'checking') return { state, report: null };
  return { state: { ...state, status: answer, stage }, report: answer };
}

export const canOpen = (state: CaptureState) => !state.busy && state.stage !== 'checking';

export function afterAsk(state: CaptureState, result: AskResult): { state: CaptureState; report: CaptureStatus | null } {
  const status = result.status === 'unknown' ? state.status : result.status;
  const stage: CaptureStage = isAllowed(status) ? 'ready' : result.prompted || result.opened ? 'asked' : 'failed';
  return { state: { status, stage, busy: false }, report: result.status === 'unknown' ? null : result.status };
}

export interface CaptureView {
  button: 'hidden' | 'shown' | 'disabled';
  statusLine: string;
  relaunch: boolean;
}

export const RELAUNCH_LINE = 'If you turned Zendaro on, macOS may ask to quit and reopen it. Your setup so far is saved.';
const SKIP_LINE = 'Or skip: app names work without it.';

export function captureView(state: CaptureState): CaptureView {
  if (isAllowed(state.status)) return { button: 'hidden', statusLine: 'Window titles will show in your timeline.', relaunch: false };
  if (state.stage === 'checking') return { button: 'disabled', statusLine: '', relaunch: false };
  if (state.stage === 'failed') return { button: 'shown', statusLine: "Couldn't open System Settings. App names work without it.", relaunch: false };
  return { button: 'shown', statusLine: SKIP_LINE, relaunch: state.stage === 'asked' };
}

function readAsked(): boolean {
  try {
    return window.localStorage.getItem(ASKED_KEY) === '1';
  } catch {
    return false;
  }
}

function storeAsked(): void {
  try {
    window.localStorage.setItem(ASKED_KEY, '1');
  } catch {
    // Without storage the next press prompts again, which the system answers by itself.
  }
}

const askNative = (command: string) => invoke(command).then(captureStatusOf, () => 'unknown' as const);

/** The window operations of the desktop host. */
export const nativeCaptureCommands: CaptureCommands = {
  status: () => askNative('screen_capture_status'),
  request: () => askNative('request_screen_capture'),
  openSettings: () => invoke('open_screen_capture_settings').then(() => true, () => false),
  readAsked,
  storeAsked,
};
