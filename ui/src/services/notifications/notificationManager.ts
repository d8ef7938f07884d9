// The window's front door to desktop notifications: the six notification commands, each turned
// into an answer that never throws, and a decision log of what was asked, answered and decided.

import { detectPlatform, errorText, invoke as hostInvoke, listen as hostListen, type PlatformKind } from '../../platform';
import type { NotificationConfig, NotificationResult, NotificationTemplate, NotificationType } from './notificationTemplates';

export { NotificationTemplates } from './notificationTemplates';

export const LOG_TAG = '[NOTIFICATIONS]';
export const LOG_LIMIT = 60;
const FACTS_DETAIL_MAX = 180;
const TEMPLATE_TIMEOUT_MS = 5000;

export type NotificationLogType = 'request' | 'result' | 'error' | 'shown' | 'updated' | 'dismissed' | 'cleared' | 'decision';
export type NotificationLogSource = 'frontend' | 'backend' | 'system';
export type NotificationLogStatus = 'success' | 'failure' | 'skipped';

export interface NotificationLogEntry {
  id: string;
  timestamp: string;
  type: NotificationLogType;
  source: NotificationLogSource;
  status?: NotificationLogStatus;
  notificationId?: string;
  title?: string;
  message?: string;
  detail?: string;
}

export interface NotificationActionEvent {
  notificationId: string;
  actionId?: string;
}

export type DesktopDeliveryMode = 'native-backend' | 'unsupported';
export type DesktopPermissionStatus = 'granted' | 'unsupported';

type LogListener = (log: NotificationLogEntry[]) => void;
type ActionListener = (event: NotificationActionEvent) => void;

/** What the manager needs of the host; tests give their own. */
export interface NotificationHost {
  invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  listen(event: string, handler: (payload: unknown) => void): Promise<unknown>;
  platform: PlatformKind;
  now(): number;
}

const defaultHost = (): NotificationHost => ({
  invoke: (cmd, args) => hostInvoke(cmd, args),
  listen: (event, handler) => hostListen(event, handler),
  platform: detectPlatform(),
  now: () => Date.now(),
});

type Facts = Pick<NotificationLogEntry, 'notificationId' | 'title' | 'message' | 'detail'>;

/** What an event's payload says about its notification. */
export function payloadFacts(payload: unknown): Facts {
  if (payload === null || payload === undefined) return {};
  if (typeof payload === 'string' || typeof payload === 'number') {
    return { notificationId: String(payload), detail: String(payload) };
  }
  if (typeof payload !== 'object') return {};
  const record = payload as Record<string, unknown>;
  const facts: Facts = {};
  const id = typeof record.notificationId === 'string' ? record.notificationId : typeof record.id === 'string' ? record.id : undefined;
  if (id !== undefined) facts.notificationId = id;
  if (typeof record.title === 'string') facts.title = record.title;
  if (typeof record.message === 'string') facts.message = record.message;
  let text: string;
  try {
    text = JSON.stringify(payload) ?? '';
  } catch {
    text = String(payload);
  }
  facts.detail = text.length > FACTS_DETAIL_MAX ? `${text.slice(0, FACTS_DETAIL_MAX)}...` : text;
  return facts;
}

const randomSuffix = () => {
  let out = '';
  while (out.length < 6) out += Math.random().toString(36).slice(2);
  return out.slice(0, 6);
};

const isNative = (platform: PlatformKind) => platform === 'macos' || platform === 'windows';

export class NotificationManager {
  private log: NotificationLogEntry[] = [];
  private readonly logListeners = new Set<LogListener>();
  private readonly actionListeners = new Set<ActionListener>();
  private readonly host: NotificationHost;

  constructor(host: Partial<NotificationHost> = {}) {
    this.host = { ...defaultHost(), ...host };
    this.initListeners();
  }

  private initListeners(): void {
    const subscriptions: Array<[string, (payload: unknown) => void]> = [
      ['notification-shown', (payload) => {
        console.log(LOG_TAG, 'Shown:', payload);
        this.add({ type: 'shown', source: 'backend', ...payloadFacts(payload) });
      }],
      ['notification-updated', (payload) => {
        console.log(LOG_TAG, 'Updated:', payload);
        this.add({ type: 'updated', source: 'backend', ...payloadFacts(payload) });
      }],
      ['notification-dismissed', (payload) => {
        console.log(LOG_TAG, 'Dismissed:', payload);
        this.add({ type: 'dismissed', source: 'backend', ...payloadFacts(payload) });
      }],
      ['notifications-cleared', () => {
        console.log(LOG_TAG, 'All cleared');
        this.add({ type: 'cleared', source: 'backend' });
      }],
      ['notification-action', (payload) => {
        const event = (payload ?? {}) as NotificationActionEvent;
        this.add({
          type: 'decision',
          source: 'backend',
          status: 'success',
          notificationId: event.notificationId,
          detail: `action:${event.actionId ?? 'activate'}`,
        });
        for (const listener of [...this.actionListeners]) listener(event);
      }],
    ];
    let failed = false;
    const fail = (error: unknown) => {
      if (failed) return;
      failed = true;
      console.error(LOG_TAG, 'Failed to initialize listeners:', errorText(error));
      this.add({ type: 'error', source: 'system', status: 'failure', detail: `Listener init failed: ${errorText(error)}` });
    };
    for (const [event, handler] of subscriptions) {
      try {
        void this.host.listen(event, handler).catch(fail);
      } catch (error) {
        fail(error);
      }
    }
  }

  private add(entry: Omit<NotificationLogEntry, 'id' | 'timestamp'>): void {
    const now = this.host.now();
    const full: NotificationLogEntry = { id: `log-${now}-${randomSuffix()}`, timestamp: new Date(now).toISOString(), ...entry };
    this.log = [full, ...this.log].slice(0, LOG_LIMIT);
    for (const listener of [...this.logListeners]) listener([...this.log]);
  }

  private logResult(result: NotificationResult, id: string, title?: string, message?: string): void {
    // The system refused it: the app goes on, the log and the console say why.
    if (!result.success) console.warn(LOG_TAG, 'Not shown:', id, result.error);
    this.add({
      type: 'result',
      source: 'frontend',
      status: result.success ? 'success' : 'failure',
      notificationId: id,
      title,
      message,
      detail: result.error ? `error:${result.error}` : 'ok',
    });
  }

  async show(config: NotificationConfig): Promise<NotificationResult> {
    const { title, message } = config;
    this.add({ type: 'request', source: 'frontend', notificationId: config.id, title, message, detail: `show:${config.notificationType}` });
    try {
      const answer = await this.host.invoke<NotificationResult>('show_notification', { config });
      const id = answer?.notificationId || config.id;
      this.logResult(answer, id, title, message);
      return { success: answer.success, notificationId: id, error: answer.error ?? null };
    } catch (error) {
      const text = errorText(error);
      console.error(LOG_TAG, 'Failed to show:', text);
      this.add({ type: 'error', source: 'frontend', status: 'failure', notificationId: config.id, title, message, detail: `show failed:${text}` });
      return { success: false, notificationId: config.id, error: text };
    }
  }

  async showSimple(title: string, message: string, type: NotificationType = 'info'): Promise<NotificationResult> {
    this.add({ type: 'request', source: 'frontend', title, message, detail: `showSimple:${type}` });
    try {
      const answer = await this.host.invoke<NotificationResult>('show_simple_notification', { title, message, notificationType: type });
      const id = answer?.notificationId || `notification-${this.host.now()}`;
      this.logResult(answer, id, title, message);
      if (answer.success) console.log(LOG_TAG, 'Simple shown:', id);
      return { success: answer.success, notificationId: id, error: answer.error ?? null };
    } catch (error) {
      const text = errorText(error);
      console.error(LOG_TAG, 'Failed to show simple:', text);
      this.add({ type: 'error', source: 'frontend', status: 'failure', title, message, detail: `showSimple failed:${text}` });
      return { success: false, notificationId: '', error: text };
    }
  }

  showFromTemplate(template: NotificationTemplate): Promise<NotificationResult> {
    return this.show({
      id: `notification-${this.host.now()}`,
      title: template.title,
      message: template.message,
      notificationType: template.type,
      sound: template.sound ?? true,
      persistent: false,
      actions: template.actions ?? [],
      timeoutMs: TEMPLATE_TIMEOUT_MS,
    });
  }

  async updateProgress(notificationId: string, progress: number): Promise<NotificationResult> {
    this.add({ type: 'request', source: 'frontend', notificationId, detail: `updateProgress:${Math.round(progress * 100)}%` });
    try {
      const answer = await this.host.invoke<NotificationResult>('update_notification_progress', { notificationId, progress });
      this.logResult(answer, answer.notificationId);
      return answer;
    } catch (error) {
      const text = errorText(error);
      console.error(LOG_TAG, 'Failed to update progress:', text);
      this.add({ type: 'error', source: 'frontend', status: 'failure', notificationId, detail: `updateProgress failed:${text}` });
      return { success: false, notificationId, error: text };
    }
  }

  async dismiss(notificationId: string): Promise<NotificationResult> {
    this.add({ type: 'request', source: 'frontend', notificationId, detail: 'dismiss' });
    try {
      const answer = await this.host.invoke<NotificationResult>('dismiss_notification', { notificationId });
      this.logResult(answer, answer.notificationId);
      return answer;
    } catch (error) {
      const text = errorText(error);
      console.error(LOG_TAG, 'Failed to dismiss:', text);
      this.add({ type: 'error', source: 'frontend', status: 'failure', notificationId, detail: `dismiss failed:${text}` });
      return { success: false, notificationId, error: text };
    }
  }

  async getActive(): Promise<NotificationConfig[]> {
    try {
      const records = await this.host.invoke<NotificationConfig[]>('get_active_notifications');
      return Array.isArray(records) ? records : [];
    } catch (error) {
      console.error(LOG_TAG, 'Failed to get active:', errorText(error));
      return [];
    }
  }

  async clearAll(): Promise<void> {
    this.add({ type: 'request', source: 'frontend', detail: 'clearAll' });
    try {
      await this.host.invoke('clear_all_notifications');
      this.add({ type: 'result', source: 'frontend', status: 'success', detail: 'clearAll ok' });
    } catch (error) {
      const text = errorText(error);
      console.error(LOG_TAG, 'Failed to clear all:', text);
      this.add({ type: 'error', source: 'frontend', status: 'failure', detail: `clearAll failed:${text}` });
    }
  }

  getEventLog(): NotificationLogEntry[] {
    return [...this.log];
  }

  clearEventLog(): void {
    this.log = [];
    for (const listener of [...this.logListeners]) listener([]);
  }

  onLogUpdate(listener: LogListener): () => void {
    this.logListeners.add(listener);
    listener([...this.log]);
    return () => {
      this.logListeners.delete(listener);
    };
  }

  logDecision(detail: string, options: { status?: NotificationLogStatus; notificationId?: string; title?: string; message?: string } = {}): void {
    this.add({ type: 'decision', source: 'system', ...options, detail });
  }

  onAction(listener: ActionListener): () => void {
    this.actionListeners.add(listener);
    return () => {
      this.actionListeners.delete(listener);
    };
  }

  getDesktopDeliveryMode(): DesktopDeliveryMode {
    return isNative(this.host.platform) ? 'native-backend' : 'unsupported';
  }

  getDesktopPermissionStatus(): DesktopPermissionStatus {
    return isNative(this.host.platform) ? 'granted' : 'unsupported';
  }

  async requestDesktopPermission(): Promise<DesktopPermissionStatus> {
    const status = this.getDesktopPermissionStatus();
    this.add({
      type: 'decision',
      source: 'system',
      status: status === 'granted' ? 'success' : 'skipped',
      detail: isNative(this.host.platform) ? 'desktop-permission:native-backend' : 'desktop-permission:unsupported',
    });
    return status;
  }
}

let windowManager: NotificationManager | null = null;

/** The one manager of this window, made on first call. */
export function getNotificationManager(): NotificationManager {
  windowManager ??= new NotificationManager();
  return windowManager;
}
