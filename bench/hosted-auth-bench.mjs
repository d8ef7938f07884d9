// Driven by bench/hosted-auth.sh.
import { readFileSync } from 'node:fs';
import { figure } from './figures.mjs';

const url = process.env.ZENDARO_HOSTED_URL;
const key = process.env.ZENDARO_HOSTED_PUBLISHABLE_KEY;
const secret = readFileSync(process.env.ZENDARO_HOSTED_SECRET_KEY_FILE, 'utf8').trim();
const CONCURRENCY = 4;

const post = async (path, body, headers = {}) => {
  const r = await fetch(`${url}${path}`, { method: 'POST', headers: { apikey: key, 'content-type': 'application/json', ...headers }, body: JSON.stringify(body) });
  const json = await r.json();
  if (!r.ok) throw new Error(`${path} answered ${r.status}: ${JSON.stringify(json)}`);
  return json;
};
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const now = () => Number(process.hrtime.bigint()) / 1e6;

const email = 'bench-auth@example.com';
const password = 'correct horse 1';
await post('/__dev/users', { email, password }, { apikey: secret });

// Requests per second with a few callers at once, and the median latency of one caller alone.
async function measure(count, make) {
  const single = [];
  for (let i = 0; i < Math.min(count, 40); i += 1) {
    const t = now();
    await make(0);
    single.push(now() - t);
  }
  let next = 0;
  const t = now();
  await Promise.all(Array.from({ length: CONCURRENCY }, async (_, caller) => {
    while (next < count) { next += 1; await make(caller); }
  }));
  return { perSecond: count / ((now() - t) / 1000), latency: median(single) };
}

const signIns = await measure(60, () => post('/auth/v1/token?grant_type=password', { email, password }));
// Each caller walks its own session's chain of rotated tokens.
const chains = [];
for (let i = 0; i < CONCURRENCY; i += 1) {
  chains.push((await post('/auth/v1/token?grant_type=password', { email, password })).refresh_token);
}
const refreshes = await measure(600, async (caller) => {
  chains[caller] = (await post('/auth/v1/token?grant_type=refresh_token', { refresh_token: chains[caller] })).refresh_token;
});
const pings = await measure(600, async () => {
  const r = await fetch(`${url}/__dev/ping`, { headers: { apikey: secret } });
  await r.arrayBuffer();
});

console.log(`password sign-in (bcrypt cost 10): ${signIns.perSecond.toFixed(1)}/s with ${CONCURRENCY} callers, ${signIns.latency.toFixed(2)} ms alone`);
console.log(`refresh grant: ${refreshes.perSecond.toFixed(1)}/s with ${CONCURRENCY} callers, ${refreshes.latency.toFixed(2)} ms alone`);
console.log(`SELECT 1 through the gateway: ${pings.perSecond.toFixed(1)}/s, ${pings.latency.toFixed(2)} ms alone`);
console.log(`refresh / SELECT 1 latency ratio: ${(refreshes.latency / pings.latency).toFixed(2)} (goal <= 3)`);
figure('hosted refresh grant / SELECT 1 latency', refreshes.latency / pings.latency, 3);
