// The workspace's per-row figures: the range's records grouped by project once, so a list of
// hundreds of projects costs one pass over the records, never a filter per row.
import { addRecordToTotals, mergeAppMinutes, sumRecords, type AppTotal, type RecordTotals } from '../../data/rangeAggregates';
import type { SessionRecord } from '../../../services/timeline/sessionAdapter';

export const EMPTY_TOTALS: Readonly<RecordTotals> = Object.freeze(sumRecords([]));

export interface ProjectRowFigures {
  totals: RecordTotals;
  apps: AppTotal[];
}

export function groupRecordsByProject(records: readonly SessionRecord[]): Map<string, SessionRecord[]> {
  const groups = new Map<string, SessionRecord[]>();
  for (const record of records) {
    const group = groups.get(record.projectId);
    if (group) group.push(record);
    else groups.set(record.projectId, [record]);
  }
  return groups;
}

/**
 * Totals per project id, by sumRecords' rules, in one pass: a 28-day range spreads few records
 * over many projects, where building a group per project would cost more than the sums.
 */
export function projectRowTotals(records: readonly SessionRecord[]): Map<string, RecordTotals> {
  const totalsById = new Map<string, RecordTotals>();
  // A fixed fee is earned once per project, when it has time.
  const fees = new Map<string, number>();
  for (const record of records) {
    let totals = totalsById.get(record.projectId);
    if (!totals) {
      totals = { total: 0, active: 0, idle: 0, break: 0, billable: 0, earnings: 0, sessions: 0, activePercent: 0 };
      totalsById.set(record.projectId, totals);
    }
    totals.sessions += 1;
    addRecordToTotals(totals, record, fees, record.projectId);
  }
  for (const [id, fee] of fees) totalsById.get(id)!.earnings += fee;
  for (const totals of totalsById.values()) {
    if (totals.total > 0) totals.activePercent = Math.round((totals.active / totals.total) * 100);
  }
  return totalsById;
}

/** Totals and apps (most minutes first) per project id. */
export function projectRowFigures(records: readonly SessionRecord[]): Map<string, ProjectRowFigures> {
  const figures = new Map<string, ProjectRowFigures>();
  for (const [id, group] of groupRecordsByProject(records)) {
    figures.set(id, { totals: sumRecords(group), apps: mergeAppMinutes(group) });
  }
  return figures;
}

