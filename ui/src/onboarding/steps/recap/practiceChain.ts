// The recap's practice slot: the last run of sessions on today's timeline that sit close enough
// together to be one practice, and the note that names it.
import type { SessionRecord } from '../../../services/timeline/sessionAdapter';

/** A later run that starts within this of the chain's earliest record belongs to it. */
export const CHAIN_GAP_MS = 5000;

export interface PracticeChain {
  recordIds: string[];
  seconds: number;
  appCount: number;
}

type ChainRecord = Pick<SessionRecord, 'id' | 'startMs' | 'endMs' | 'duration' | 'apps'>;

export function practiceChain(records: readonly ChainRecord[]): PracticeChain | null {
  const ordered = records.filter((record) => Number.isFinite(record.startMs)).sort((a, b) => a.startMs - b.startMs);
  if (ordered.length === 0) return null;
  const chain: ChainRecord[] = [ordered[ordered.length - 1]!];
  for (let index = ordered.length - 2; index >= 0; index -= 1) {
    const earlier = ordered[index]!;
    if (chain[0]!.startMs - earlier.endMs > CHAIN_GAP_MS) break;
    chain.unshift(earlier);
  }
  const minutes = chain.reduce((sum, record) => sum + (Number.isFinite(record.duration) ? record.duration : 0), 0);
  const apps = new Set(chain.flatMap((record) => record.apps.map((app) => app.id)));
  return { recordIds: chain.map((record) => record.id), seconds: Math.round(minutes * 60), appCount: apps.size };
}

export function practiceDurationText(seconds: number): string {
  const whole = Math.max(0, Math.round(seconds));
  const h = Math.floor(whole / 3600);
  const m = Math.floor((whole % 3600) / 60);
  const s = whole % 60;
  if (h > 0) return `${h}h ${String(m).padStart(2, '0')}m`;
  if (m > 0) return `${m}m ${String(s).padStart(2, '0')}s`;
  return `${s}s`;
}

export const NO_RECORDS_NOTE = 'Today’s timeline has no records yet. It fills in as you work.';

/** The note above the frame; a chain of 0 s names the seconds the journey counted instead. */
export function practiceNote(chain: PracticeChain | null, practiceSeconds: number): string {
  if (!chain) return NO_RECORDS_NOTE;
  const seconds = chain.seconds > 0 ? chain.seconds : practiceSeconds;
  const apps = `${chain.appCount} ${chain.appCount === 1 ? 'app' : 'apps'}`;
  return `The last slot is your practice run: ${practiceDurationText(seconds)}, ${apps}. Hover any slot to see inside it.`;
}
