// The overlay's "Notifications" tab: test notifications of each kind and the manager's log. The
// progress run and the log belong to the overlay, so they outlive a change of tab.
import type { NotificationLogEntry, NotificationManager } from '../../../services/notifications/notificationManager';
import { NotificationTemplates, type NotificationResult, type NotificationTemplate, type NotificationType } from '../../../services/notifications/notificationTemplates';
import { lastIdText, logLines } from './overlayModel';

const BASIC: ReadonlyArray<[string, string, string, NotificationType]> = [
  ['ℹ️ Info', 'Info', 'This is an info notification', 'info'],
  ['✅ Success', 'Success!', 'Operation completed successfully', 'success'],
  ['⚠️ Warning', 'Warning', 'Please review this message', 'warning'],
  ['❌ Error', 'Error', 'Something went wrong', 'error'],
];

const RULES: ReadonlyArray<[string, () => NotificationTemplate]> = [
  ['⏸️ Idle', () => NotificationTemplates.IDLE_THRESHOLD_HIT(30)],
  ['⏰ Break Over', () => NotificationTemplates.BREAK_ENDING()],
  ['🎉 Goal Reached', () => NotificationTemplates.DAILY_GOAL_ACHIEVED()],
  ['🎯 Focus', () => NotificationTemplates.FOCUS_SESSION_START(25)],
  ['🗓️ Daily', () => NotificationTemplates.DAILY_SUMMARY('6h 20m', 82, 79)],
  ['📈 Weekly', () => NotificationTemplates.WEEKLY_REPORT('31h 10m', 4, 86)],
];

export interface NotificationsTabProps {
  manager: NotificationManager;
  log: NotificationLogEntry[];
  lastId: string | null;
  progress: number;
  onShown(result: NotificationResult): void;
  onProgress(): void;
}

export function NotificationsTab({ manager, log, lastId, progress, onShown, onProgress }: NotificationsTabProps) {
  const lines = logLines(log);
  const last = lastIdText(lastId);
  return (
    <div className="dbo-tab" data-tab="notifications">
      <section className="dbo-section" aria-label="Basic Notifications">
        <h4>Basic Notifications</h4>
        <div className="dev-actions">
          {BASIC.map(([label, title, message, type]) => (
            <button key={label} type="button" className="dev-button" onClick={() => void manager.showSimple(title, message, type).then(onShown)}>
              {label}
            </button>
          ))}
        </div>
      </section>
      <section className="dbo-section" aria-label="Rule Notifications">
        <h4>Rule Notifications</h4>
        <div className="dev-actions">
          {RULES.map(([label, template]) => (
            <button key={label} type="button" className="dev-button" onClick={() => void manager.showFromTemplate(template()).then(onShown)}>
              {label}
            </button>
          ))}
        </div>
      </section>
      <section className="dbo-section" aria-label="Special">
        <h4>Special</h4>
        <div className="dev-actions">
          <button type="button" className="dev-button" onClick={onProgress}>
            📊 Progress
          </button>
          <button type="button" className="dev-button" onClick={() => void manager.clearAll()}>
            🗑️ Clear
          </button>
        </div>
        {last && <p className="dbo-line">Last ID: {last}</p>}
        {progress > 0 && <p className="dbo-line">Progress: {Math.round(progress * 100)}%</p>}
      </section>
      <section className="dbo-section" aria-label="Notification log">
        <header className="dbo-section__head">
          <h4>Notification log</h4>
          <button type="button" className="dbo-link" onClick={() => manager.clearEventLog()}>
            Clear log
          </button>
        </header>
        {lines.length === 0 ? (
          <p className="dev-empty">No events yet</p>
        ) : (
          <ul className="dbo-log">
            {lines.map((line) => (
              <li key={line.key}>
                <span className="dev-badge">{line.type}</span> <span className="dbo-log__status">{line.status}</span>{' '}
                <time>{line.time}</time>
                {line.id && <span className="dbo-log__id"> ID: {line.id}</span>}
                {line.detail && <span className="dbo-log__detail"> {line.detail}</span>}
              </li>
            ))}
          </ul>
        )}
      </section>
    </div>
  );
}
