// Bug reports and ideas, sent straight to the hosted feedback function with the publishable key:
// the user's session never goes with them.

import { buildConfig, type BuildConfig } from './buildConfig';

export type FeedbackKind = 'bug' | 'idea';

export interface FeedbackInput {
  kind: FeedbackKind;
  title: string;
  body: string;
  name: string;
  email: string;
}

export interface FeedbackPayload {
  board: 'bugs' | 'features';
  platform: 'macos' | 'windows' | 'linux';
  title: string;
  body: string;
  author_name: string;
  email: string;
  website: string;
  device_id?: string;
}

export type FeedbackField = 'title' | 'body' | 'name' | 'email';
export type FeedbackValidation = { ok: true } | { ok: false; field: FeedbackField; message: string };
export type FeedbackResult = { ok: true } | { ok: false; message: string };

export const FEEDBACK_TITLE_MAX = 120;
export const FEEDBACK_BODY_MIN = 10;
export const FEEDBACK_BODY_MAX = 4000;
export const FEEDBACK_TIMEOUT_MS = 20000;
export const FEEDBACK_DEVICE_KEY = 'zendaro:feedback-device';
export const FEEDBACK_SENT_TEXT = 'Sent. It appears on the board once it has been reviewed.';

const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function validateFeedback(input: FeedbackInput): FeedbackValidation {
  const title = input.title.trim();
  const body = input.body.trim();
  if (title === '') return { ok: false, field: 'title', message: 'Give it a short title.' };
  if (title.length > FEEDBACK_TITLE_MAX) {
    return { ok: false, field: 'title', message: `Keep the title under ${FEEDBACK_TITLE_MAX} characters.` };
  }
  if (body.length < FEEDBACK_BODY_MIN) {
    return { ok: false, field: 'body', message: 'Say a little more, at least ten characters.' };
  }
  if (body.length > FEEDBACK_BODY_MAX) {
    return { ok: false, field: 'body', message: `Keep it under ${FEEDBACK_BODY_MAX} characters.` };
  }
  if (input.name.trim() === '') return { ok: false, field: 'name', message: 'Your name.' };
  if (!EMAIL_PATTERN.test(input.email.trim())) {
    return { ok: false, field: 'email', message: 'That email does not look right.' };
  }
  return { ok: true };
}

export interface FeedbackContext {
  platform: string;
  appVersion: string;
  osLabel: string;
}

/** The platform as the board records it; Linux is reported as Linux, not folded into Windows. */
export function feedbackPlatform(platform: string): FeedbackPayload['platform'] {
  if (platform === 'macos' || platform === 'linux') return platform;
  return 'windows';
}

export function buildFeedbackPayload(input: FeedbackInput, context: FeedbackContext): FeedbackPayload {
  return {
    board: input.kind === 'bug' ? 'bugs' : 'features',
    platform: feedbackPlatform(context.platform),
    title: input.title.trim(),
    body: `${input.body.trim()}\n\nZendaro ${context.appVersion} · ${context.osLabel}`,
    author_name: input.name.trim(),
    email: input.email.trim(),
    website: '',
  };
}

export function feedbackFailureMessage(status: number | 'network'): string {
  if (status === 'network') return 'No connection. Try again when you are back online.';
  if (status === 429) return 'Too many reports for now. Try again in an hour.';
  return 'Could not send it. Try again in a moment.';
}

export function feedbackDeviceId(storage: Pick<Storage, 'getItem' | 'setItem'> | null = safeLocalStorage()): string | undefined {
  try {
    if (!storage) return undefined;
    const stored = storage.getItem(FEEDBACK_DEVICE_KEY);
    if (stored) return stored;
    const id = crypto.randomUUID();
    storage.setItem(FEEDBACK_DEVICE_KEY, id);
    return id;
  } catch {
    return undefined;
  }
}

function safeLocalStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export interface SubmitOptions {
  config?: Pick<BuildConfig, 'supabaseUrl' | 'supabaseKey'>;
  fetchImpl?: typeof fetch;
  deviceId?: () => string | undefined;
  timeoutMs?: number;
}

export async function submitFeedback(payload: FeedbackPayload, options: SubmitOptions = {}): Promise<FeedbackResult> {
  const config = options.config ?? buildConfig;
  const fetchImpl = options.fetchImpl ?? fetch;
  const body: FeedbackPayload = { ...payload };
  if (body.device_id === undefined) {
    const id = (options.deviceId ?? feedbackDeviceId)();
    if (id !== undefined) body.device_id = id;
  }
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), options.timeoutMs ?? FEEDBACK_TIMEOUT_MS);
  try {
    const response = await fetchImpl(`${config.supabaseUrl.replace(/\/+$/, '')}/functions/v1/feedback_submit_v2`, {
      method: 'POST',
      headers: {
        apikey: config.supabaseKey,
        Authorization: `Bearer ${config.supabaseKey}`,
        'Content-Type': 'application/json',
      },
      body: JSON.stringify(body),
      signal: controller.signal,
    });
    if (response.ok) return { ok: true };
    return { ok: false, message: feedbackFailureMessage(response.status) };
  } catch {
    return { ok: false, message: feedbackFailureMessage('network') };
  } finally {
    clearTimeout(timer);
  }
}
