// A hosted pull in memory: the pull functions over rows with their server pair, the session, and
// the native pull state and apply with what they were asked.
import type { AppSupabaseClient } from '../services/supabaseClient';
import type { Row } from '../services/localDb/rows';
import type { CloudApplyRequest, CloudApplyResult, CloudPullCursor, CloudPullState } from '../services/localDb/sync';
import type { PullNative } from '../services/cloudSync/pull';
import type { HostedError } from '../services/cloudSync/hostedErrors';

export interface RpcCall {
  fn: string;
  args: { p_after_xid: string; p_after_seq: number; p_limit: number };
}

export class FakePullCloud {
  readonly tables = new Map<string, Row[]>();
  readonly calls: RpcCall[] = [];
  session: { user: { id: string } } | null = { user: { id: 'user-1' } };
  /** An error, a raw answer or a promise to wait for, per call; undefined runs it. */
  answer: (call: RpcCall) => { error?: HostedError; data?: unknown; wait?: Promise<void> } | undefined = () => undefined;

  /** Rows of a table with pairs (xid, 1..n) unless they carry their own. */
  put(table: string, rows: Row[], xid = '10'): void {
    const list = this.tables.get(table) ?? [];
    for (const row of rows) list.push({ server_xid: xid, server_seq: list.length + 1, ...row });
    this.tables.set(table, list);
  }

  client(): AppSupabaseClient {
    return {
      auth: { getSession: async () => ({ data: { session: this.session }, error: null }) },
      rpc: async (fn: string, args: RpcCall['args']) => {
        const call = { fn, args };
        this.calls.push(call);
        const special = this.answer(call);
        if (special?.wait) await special.wait;
        if (special?.error) return { data: null, error: special.error };
        if (special && 'data' in special) return { data: special.data, error: null };
        const rows = (this.tables.get(fn.replace(/^pull_/, '')) ?? [])
          .filter((r) => {
            const x = BigInt(String(r.server_xid));
            const ax = BigInt(args.p_after_xid);
            return x > ax || (x === ax && Number(r.server_seq) > args.p_after_seq);
          })
          .sort((a, b) => {
            const d = BigInt(String(a.server_xid)) - BigInt(String(b.server_xid));
            return d !== 0n ? (d < 0n ? -1 : 1) : Number(a.server_seq) - Number(b.server_seq);
          });
        return { data: rows.slice(0, args.p_limit), error: null };
      },
    } as unknown as AppSupabaseClient;
  }
}

export class FakePullNative implements PullNative {
  readonly applies: CloudApplyRequest[] = [];
  cursors: CloudPullCursor[] = [];
  refuse: string | null = null;
  failApply: (request: CloudApplyRequest) => string | null = () => null;

  cursor(entity_type: string, xid: string, seq: number): void {
    this.cursors.push({ entity_type, last_pulled_at: null, last_pulled_id: null, last_pulled_xid: xid, last_pulled_seq: seq });
  }

  pullState = async (authUserId: string): Promise<CloudPullState> => {
    if (this.refuse) throw new Error(this.refuse);
    return { productUserId: 'p1', auth_user_id: authUserId, generated_at: '', cursors: this.cursors };
  };

  apply = async (request: CloudApplyRequest): Promise<CloudApplyResult> => {
    const failure = this.failApply(request);
    if (failure) throw new Error(failure);
    this.applies.push(request);
    const last = request.rows[request.rows.length - 1];
    const xid = String(last.server_xid);
    const seq = Number(last.server_seq);
    this.cursors = this.cursors.filter((c) => c.entity_type !== request.entityType);
    this.cursor(request.entityType, xid, seq);
    const deleted = request.rows.filter((r) => r.deleted === true).length;
    return {
      entity_type: request.entityType,
      applied_count: request.rows.length - deleted,
      skipped_count: 0,
      deleted_count: deleted,
      cursor_updated_at: request.cursorUpdatedAt ?? null,
      cursor_id: request.cursorId ?? null,
      cursor_xid: xid,
      cursor_seq: seq,
    };
  };
}
