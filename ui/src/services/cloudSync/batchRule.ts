// One table's upsert: the whole list at once, and on a data error halves down to the one bad row,
// so every good row is still written.
import type { Row } from '../localDb/rows';
import { isDataError, type HostedError } from './hostedErrors';

export interface EventRow {
  eventId: string;
  row: Row;
}

export interface SendResult {
  error: HostedError | null;
  /** The rows the server answered back; a row sent but not answered was skipped by its guard. */
  returned: Row[];
}

/** A failure that ends the run; its text goes to every claimed event not yet acknowledged. */
export class RunStop extends Error {}

export interface BatchRuleOptions {
  table: string;
  send: (rows: Row[]) => Promise<SendResult>;
  park: (eventId: string, text: string) => void;
  /** Asked about an error that is not a data error: true when it still concerns the rows. */
  rowFault?: (error: HostedError) => Promise<boolean>;
}

export interface BatchOutcome {
  written: EventRow[];
  returned: Row[];
  requests: number;
}

export async function upsertWithBatchRule(list: EventRow[], options: BatchRuleOptions): Promise<BatchOutcome> {
  const outcome: BatchOutcome = { written: [], returned: [], requests: 0 };
  const step = async (part: EventRow[]): Promise<void> => {
    if (part.length === 0) return;
    outcome.requests += 1;
    const { error, returned } = await options.send(part.map((item) => item.row));
    if (!error) {
      outcome.written.push(...part);
      outcome.returned.push(...returned);
      return;
    }
    const text = `${options.table} upsert failed: ${error.message}`;
    if (!isDataError(error) && !(options.rowFault && (await options.rowFault(error)))) throw new RunStop(text);
    if (part.length === 1) {
      options.park(part[0].eventId, text);
      return;
    }
    const half = Math.ceil(part.length / 2);
    await step(part.slice(0, half));
    await step(part.slice(half));
  };
  await step(list);
  return outcome;
}
