// Round trips of a trivial command over the test host's /ipc socket, against the floor: the
// same messages echoed by a bare WebSocket server in this process. Printed, never asserted.
import { spawn } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { figure } from '../figures.mjs';

const COUNT = Number(process.env.ZENDARO_IPC_COUNT ?? 10000);
const hostProgram = process.argv[2];

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

async function roundTrips(url, count) {
  const socket = new WebSocket(url);
  await new Promise((done, failed) => {
    socket.onopen = done;
    socket.onerror = () => failed(new Error(`cannot connect to ${url}`));
  });
  let answer;
  socket.onmessage = (event) => answer(event.data);
  const times = [];
  for (let id = 1; id <= count + 200; id++) {
    const started = performance.now();
    const reply = new Promise((done) => { answer = done; });
    socket.send(JSON.stringify({ kind: 'invoke', id, cmd: 'get_text_scale_factor', args: {} }));
    const text = await reply;
    if (!text.includes(`"id":${id}`)) throw new Error(`unexpected answer ${text}`);
    // The first 200 warm both sides up.
    if (id > 200) times.push((performance.now() - started) * 1000);
  }
  socket.close();
  return times.sort((a, b) => a - b);
}

// A bare echo server: handshake and unmasked text frames back, nothing else. It runs in its own
// process, as the test host does, so both sides pay the same wake-ups between processes.
function echoServer() {
  const server = createServer();
  server.on('upgrade', (request, socket) => {
    const accept = createHash('sha1')
      .update(`${request.headers['sec-websocket-key']}258EAFA5-E914-47DA-95CA-C5AB0DC85B11`).digest('base64');
    socket.write(`HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`);
    socket.setNoDelay(true);
    let buffer = Buffer.alloc(0);
    socket.on('data', (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      for (;;) {
        if (buffer.length < 2) return;
        let length = buffer[1] & 0x7f;
        let offset = 2;
        if (length === 126) { if (buffer.length < 4) return; length = buffer.readUInt16BE(2); offset = 4; }
        else if (length === 127) { if (buffer.length < 10) return; length = Number(buffer.readBigUInt64BE(2)); offset = 10; }
        const masked = (buffer[1] & 0x80) !== 0;
        const total = offset + (masked ? 4 : 0) + length;
        if (buffer.length < total) return;
        const opcode = buffer[0] & 0x0f;
        const payload = Buffer.from(buffer.subarray(offset + (masked ? 4 : 0), total));
        if (masked) for (let i = 0; i < payload.length; i++) payload[i] ^= buffer[offset + (i % 4)];
        buffer = buffer.subarray(total);
        if (opcode === 8) { socket.end(); return; }
        if (opcode !== 1) continue;
        const header = payload.length < 126 ? Buffer.from([0x81, payload.length])
          : Buffer.from([0x81, 126, payload.length >> 8, payload.length & 0xff]);
        socket.write(Buffer.concat([header, payload]));
      }
    });
    socket.on('error', () => {});
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

function startHost() {
  const token = randomBytes(24).toString('hex');
  const home = mkdtempSync(join(tmpdir(), 'zendaro-bench-ipc-'));
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_STATE_HOME: join(home, 'state'),
    XDG_CACHE_HOME: join(home, 'cache'), XDG_CONFIG_HOME: join(home, 'config'), XDG_RUNTIME_DIR: home };
  const child = spawn(hostProgram, ['--port', '0', '--token', token], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((done, failed) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(out);
      if (match) done({ child, port: Number(match[1]), token, home });
    });
    child.on('exit', (code) => failed(new Error(`test host ended (${code})`)));
  });
}

if (process.argv[2] === '--echo') {
  const server = await echoServer();
  console.log(`echo on ${server.address().port}`);
  await new Promise(() => {});
}

function startEcho() {
  const child = spawn(process.execPath, [new URL(import.meta.url).pathname, '--echo'], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((done) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = /echo on (\d+)/.exec(out);
      if (match) done({ child, port: Number(match[1]) });
    });
  });
}

const host = await startHost();
const echo = await startEcho();
try {
  const app = await roundTrips(`ws://127.0.0.1:${host.port}/ipc?label=main&token=${host.token}`, COUNT);
  const floor = await roundTrips(`ws://127.0.0.1:${echo.port}/`, COUNT);
  const show = (name, t) => console.log(`${name.padEnd(26)} p50 ${percentile(t, 50).toFixed(1).padStart(7)} µs   p99 ${percentile(t, 99).toFixed(1).padStart(7)} µs`);
  console.log(`${COUNT} sequential invokes of get_text_scale_factor`);
  show('test host /ipc', app);
  show('bare echo server (Node)', floor);
  const ratio = percentile(app, 50) / percentile(floor, 50);
  console.log(`p50 ratio ${ratio.toFixed(2)} (goal <= 2)`);
  figure('test host /ipc p50 / bare echo server', ratio, 2);
} finally {
  process.kill(echo.child.pid, 'SIGTERM');
  process.kill(host.child.pid, 'SIGTERM');
  rmSync(host.home, { recursive: true, force: true });
}
