// The restore card and the start-up cards: a title, a line and a bar, on the floating surface
// while the gate is unresolved and on the full canvas after it.
export interface RestoreCard {
  title: string;
  detail: string;
  /** 0..100, "working" for an indeterminate bar, or null for none. */
  progress: number | 'working' | null;
}

export const OPENING_CARD: RestoreCard = { title: 'Opening Zendaro', detail: 'Connecting to your account.', progress: 'working' };
export const CHECKING_ACCOUNT_CARD: RestoreCard = { title: 'Checking your account', detail: 'One moment.', progress: 'working' };

export function barShare(progress: number): number {
  return Math.min(1, Math.max(0.04, progress / 100));
}

export function LaunchCardBody({ card }: { card: RestoreCard }) {
  return (
    <div className="launch-card__content">
      <h2 className="launch-card__title">{card.title}</h2>
      <p className="launch-card__detail">{card.detail}</p>
      {card.progress === null ? null : card.progress === 'working' ? (
        <div className="launch-card__bar is-working" role="progressbar" aria-label={card.title}>
          <span className="launch-card__fill" />
        </div>
      ) : (
        <div className="launch-card__bar" role="progressbar" aria-label={card.title} aria-valuemin={0} aria-valuemax={100} aria-valuenow={card.progress}>
          <span className="launch-card__fill" style={{ width: `${barShare(card.progress) * 100}%` }} />
        </div>
      )}
    </div>
  );
}

export function LaunchCard({ card, surface }: { card: RestoreCard; surface: 'floating' | 'canvas' }) {
  return (
    <div className={`launch-card launch-card--${surface}`} data-card={card.title} aria-live="polite">
      <div className="launch-card__panel">
        <LaunchCardBody card={card} />
      </div>
    </div>
  );
}
