// The readers every family's wrappers share: rows in, plain values out, and the change announcement.
import type { DataKind } from '../dataChanged';

/** Always null: the native side resolves the active profile's owner. */
export const USER_ID = null;

export type Row = Record<string, unknown>;

export const isRow = (value: unknown): value is Row => Boolean(value) && typeof value === 'object' && !Array.isArray(value);
export const rows = (value: unknown): Row[] => (Array.isArray(value) ? value.filter(isRow) : []);
export const text = (value: unknown): string => (typeof value === 'string' ? value : value == null ? '' : String(value));
/** Absent for null, undefined and the empty text. */
export const optText = (value: unknown): string | undefined => {
  const t = typeof value === 'string' ? value : value == null ? '' : String(value);
  return t === '' ? undefined : t;
};
export const num = (value: unknown, fallback = 0): number => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);
export const optNum = (value: unknown): number | undefined => (typeof value === 'number' && Number.isFinite(value) ? value : undefined);
/** null for a missing or empty value, as the commands' optional texts expect. */
export const orNull = (value: unknown): unknown => (value === undefined || value === null || value === '' ? null : value);

/** Drops absent keys so they are not sent at all. */
export function present(args: Row): Row {
  return Object.fromEntries(Object.entries(args).filter(([, v]) => v !== undefined));
}

export function defined<T extends Row>(record: T): T {
  for (const key of Object.keys(record)) if (record[key] === undefined) delete record[key];
  return record;
}

export async function announce(...kinds: DataKind[]): Promise<void> {
  const { broadcastDataChanged } = await import('../dataChanged');
  for (const kind of kinds) broadcastDataChanged(kind);
}
