// The live session at the top of the rail: start when idle, the session's details when running.
import { CandleArt, candleLit, stageForTotal, useCandleTuning } from '../../components/CandleArt';
import { useClock, useSession } from './stores';
import { techniqueLong, techniqueShort } from './technique';
import { start } from './uiStore';

const RAIL_MAX_STAGE = 9;

const two = (n: number) => String(n).padStart(2, '0');

export function clockText(seconds: number): string {
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  const s = seconds % 60;
  return `${h > 0 ? `${h}h ` : ''}${h > 0 || m > 0 ? `${m}m ` : ''}${two(s)}s`;
}

export function miniClock(seconds: number): string {
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  if (h >= 10) return `${h}h`;
  if (h > 0) return `${h}:${two(m)}`;
  return `${m}m`;
}

function spoken(seconds: number): string {
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  return `${h} hours, ${m} minutes, ${two(seconds % 60)} seconds`;
}

function leftText(seconds: number, suffix: string): string {
  const minutes = Math.max(1, Math.ceil(seconds / 60));
  const text = minutes >= 60 ? `${Math.floor(minutes / 60)}h ${minutes % 60}m` : `${minutes}m`;
  return `${text}${suffix}`;
}

export interface SessionWidgetProps {
  expanded: boolean;
  onOpenSession: () => void;
}

/** The candle, burnt down by the day's share of the goal; lit while a session runs. */
function Candle({ stage, lit, size }: { stage: number; lit: boolean; size: number }) {
  const tuning = useCandleTuning();
  return (
    <span className="nl-candle" style={{ width: size, height: size }}>
      <CandleArt size={Math.round(size * 0.8)} stage={stage} lit={lit} tuning={tuning} />
    </span>
  );
}

export function SessionWidget({ expanded, onOpenSession }: SessionWidgetProps) {
  const session = useSession();
  const clock = useClock();
  const { tracking, onBreak, technique } = session;
  const shownSeconds = onBreak ? clock.breakSeconds : clock.sessionSeconds;
  const progress = tracking ? clock.blockPct : clock.goalPct;
  const stage = stageForTotal(clock.totalSeconds, session.goalSeconds, RAIL_MAX_STAGE);
  const lit = candleLit({ isTracking: tracking, onBreak });
  const state = onBreak ? 'On a break' : tracking ? 'Active session' : 'Not tracking';
  const mode = `${onBreak ? 'break' : tracking ? 'block' : 'goal'}-${tracking || progress > 0 ? 'progress' : 'empty'}`;
  const barLabel = onBreak ? 'Break progress' : tracking ? 'Focus block progress' : 'Daily goal';
  const classes = ['nl-session', !tracking && 'is-idle', onBreak && 'is-break'].filter(Boolean).join(' ');
  const click = () => (tracking ? onOpenSession() : void start());
  const bar = (
    <div key={mode} className="nl-session-bar" role="progressbar" aria-label={barLabel} aria-valuemin={0} aria-valuemax={100} aria-valuenow={progress}>
      <span style={{ width: `${progress}%` }} />
    </div>
  );

  if (!expanded) {
    const label = tracking ? `Open the active session. ${state}, ${spoken(shownSeconds)}. ${techniqueLong(technique, onBreak)}` : 'Start tracking';
    return (
      <div className={`${classes} is-collapsed`}>
        <button type="button" className="nl-session-button" aria-label={label} title={label} onClick={click}>
          <Candle stage={stage} lit={lit} size={26} />
          <span className="nl-session-mini">{tracking ? miniClock(shownSeconds) : 'Start'}</span>
        </button>
        {bar}
      </div>
    );
  }

  let detail: string;
  if (tracking) {
    const suffix = onBreak || technique.workSeconds !== null ? ' left' : ' to goal';
    detail = `${techniqueShort(technique, onBreak)} · ${leftText(clock.blockLeft, suffix)}`;
  } else {
    detail = `Today ${clock.context.total} · ${clock.goalPct}% of goal`;
  }
  return (
    <section className={classes} aria-label={state}>
      <button type="button" className="nl-session-button" aria-label={tracking ? 'Open active session' : 'Start tracking'} onClick={click}>
        <Candle stage={stage} lit={lit} size={30} />
        <span className="nl-session-text">
          <span className="nl-session-state">
            <span className="nl-dot" />
            {state}
          </span>
          <span className="nl-session-clock">{tracking ? clockText(shownSeconds) : 'Start tracking'}</span>
        </span>
      </button>
      <p className="nl-session-detail">{detail}</p>
      {bar}
    </section>
  );
}
