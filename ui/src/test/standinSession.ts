// For the cases against a running stand-in: its dev endpoints, a signed-in client as the app
// builds it, and a database session of its own to hold a transaction open.
import { readFileSync } from 'node:fs';
import { randomUUID } from 'node:crypto';
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { createClient } from '@supabase/supabase-js';
import type { AppSupabaseClient } from '../services/supabaseClient';

export function required(name: string): string {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set; run scripts/suites/31-cloud-push`);
  return value;
}

export async function dev(path: string, body: unknown = {}): Promise<any> {
  const url = required('ZENDARO_HOSTED_URL');
  const secretKey = readFileSync(required('ZENDARO_HOSTED_SECRET_KEY_FILE'), 'utf8').trim();
  const response = await fetch(`${url}/__dev/${path}`, {
    method: 'POST',
    headers: { apikey: secretKey, 'content-type': 'application/json' },
    body: JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`dev ${path} answered ${response.status}: ${text}`);
  return text ? JSON.parse(text) : null;
}

function memoryStorage() {
  const items = new Map<string, string>();
  return { getItem: (k: string) => items.get(k) ?? null, setItem: (k: string, v: string) => void items.set(k, v), removeItem: (k: string) => void items.delete(k) };
}

export async function signedInUser(prefix: string): Promise<{ id: string; client: AppSupabaseClient }> {
  const email = `${prefix}-${randomUUID()}@example.com`;
  const created = await dev('users', { email, password: 'correct horse 1' });
  const client = createClient(required('ZENDARO_HOSTED_URL'), required('ZENDARO_HOSTED_PUBLISHABLE_KEY'), {
    auth: { flowType: 'pkce', autoRefreshToken: false, persistSession: true, detectSessionInUrl: false, storage: memoryStorage() },
  });
  const { error } = await client.auth.signInWithPassword({ email, password: 'correct horse 1' });
  if (error) throw error;
  return { id: created.id, client: client as unknown as AppSupabaseClient };
}

export interface DbSession {
  query: (sql: string) => Promise<string>;
  /** Ends psql by closing its input; an open transaction rolls back. */
  close: () => Promise<void>;
}

/** psql as the database owner over the stand-in's socket, one statement at a time. */
export function dbSession(): DbSession {
  const dir = required('ZENDARO_HOSTED_DIR');
  const child = spawn('psql', ['-X', '-q', '-A', '-t', '-v', 'ON_ERROR_STOP=1', '-U', 'standin_admin', '-d', 'zendaro'], {
    env: { ...process.env, PGPASSFILE: join(dir, 'secrets/pgpass'), PGHOST: join(dir, 'pg/socket'), PGPORT: '5432' },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  let marks = 0;
  let pending: { mark: string; resolve: (text: string) => void; reject: (error: Error) => void } | null = null;
  const settle = () => {
    if (!pending) return;
    const at = out.indexOf(`${pending.mark}\n`);
    if (at < 0) return;
    const text = out.slice(0, at).trim();
    out = out.slice(at + pending.mark.length + 1);
    const { resolve } = pending;
    pending = null;
    resolve(text);
  };
  child.stdout.on('data', (chunk) => {
    out += chunk;
    settle();
  });
  child.stderr.on('data', (chunk) => {
    err += chunk;
  });
  const exited = new Promise<void>((resolve) => {
    const end = (error: Error) => {
      pending?.reject(error);
      pending = null;
      resolve();
    };
    child.on('error', end);
    child.on('exit', (code) => end(new Error(`psql ended (${code}): ${err.trim()}`)));
  });
  return {
    query(sql) {
      marks += 1;
      const mark = `__statement_${marks}_done__`;
      return new Promise((resolve, reject) => {
        pending = { mark, resolve, reject };
        child.stdin.write(`${sql};\n\\echo ${mark}\n`);
      });
    },
    async close() {
      child.stdin.end();
      await exited;
    },
  };
}
