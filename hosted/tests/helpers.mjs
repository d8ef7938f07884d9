// Shared set-up for the suites: where the stand-in runs, its dev helpers, and fresh users.
import { readFileSync } from 'node:fs';
import { randomUUID } from 'node:crypto';
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { createClient } from '@supabase/supabase-js';

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set; start the stand-in with scripts/hosted-up`);
  return value;
}

export const url = required('ZENDARO_HOSTED_URL');
export const publishableKey = required('ZENDARO_HOSTED_PUBLISHABLE_KEY');
export const secretKey = readFileSync(required('ZENDARO_HOSTED_SECRET_KEY_FILE'), 'utf8').trim();

// A dev helper call with the secret key; throws on a non-2xx answer.
export async function dev(path, body = {}, { method = 'POST' } = {}) {
  const response = await fetch(`${url}/__dev/${path}`, {
    method,
    headers: { apikey: secretKey, 'content-type': 'application/json' },
    body: method === 'GET' ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`dev ${path} answered ${response.status}: ${text}`);
  return text ? JSON.parse(text) : null;
}

// A raw request to the gateway, for what the client library would not send.
export async function raw(path, { method = 'GET', headers = {}, body } = {}) {
  const response = await fetch(`${url}${path}`, {
    method,
    headers: { apikey: publishableKey, ...headers },
    body: typeof body === 'string' || body === undefined ? body : JSON.stringify(body),
    redirect: 'manual',
  });
  const text = await response.text();
  let json = null;
  try { json = text ? JSON.parse(text) : null; } catch { json = null; }
  return { status: response.status, headers: response.headers, text, json };
}

export function memoryStorage() {
  const items = new Map();
  return {
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => { items.set(k, v); },
    removeItem: (k) => { items.delete(k); },
  };
}

// The client the app builds, with its options.
export function appClient() {
  return createClient(url, publishableKey, {
    auth: {
      flowType: 'pkce',
      autoRefreshToken: false,
      persistSession: true,
      detectSessionInUrl: false,
      storage: memoryStorage(),
    },
  });
}

// A client that sends a given access token on every request.
export function tokenClient(token) {
  return createClient(url, publishableKey, {
    accessToken: async () => token,
  });
}

export function anonClient() {
  return createClient(url, publishableKey, { auth: { persistSession: false, autoRefreshToken: false } });
}

// A confirmed fixture user with an access token and a client using it.
export async function newUser(prefix = 'user') {
  const email = `${prefix}-${randomUUID()}@example.com`;
  const created = await dev('users', { email, password: 'correct horse 1' });
  return { id: created.id, email, token: created.access_token, client: tokenClient(created.access_token) };
}

export const iso = (ms) => new Date(ms).toISOString();

// A database session of its own beside the gateway's (psql as the database owner), to hold a
// transaction open. query() answers psql's unaligned output once the statement has run; close()
// ends the input, so psql exits by itself and an open transaction rolls back.
export function dbSession() {
  const dir = required('ZENDARO_HOSTED_DIR');
  const child = spawn('psql', ['-X', '-q', '-A', '-t', '-v', 'ON_ERROR_STOP=1', '-U', 'standin_admin', '-d', 'zendaro'], {
    env: { ...process.env, PGPASSFILE: join(dir, 'secrets/pgpass'), PGHOST: join(dir, 'pg/socket'), PGPORT: '5432' },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  let pending = null;
  let marks = 0;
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
  child.stdout.on('data', (chunk) => { out += chunk; settle(); });
  child.stderr.on('data', (chunk) => { err += chunk; });
  const exited = new Promise((resolve) => {
    child.on('error', (e) => {
      if (pending) pending.reject(e);
      pending = null;
      resolve(null);
    });
    child.on('exit', (code) => {
      if (pending) pending.reject(new Error(`psql ended (${code}): ${err.trim()}`));
      pending = null;
      resolve(code);
    });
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
