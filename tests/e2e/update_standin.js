// The update server of the e2e tests: a manifest and packages served on 127.0.0.1 from a
// temporary folder, signed with a key pair Debian's minisign makes there (no private key is
// kept in the tree). setBadSignature(true) serves a package that no longer matches its signature.
import { execFileSync } from 'node:child_process';
import { createReadStream, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// A key pair in dir; `key` is the configured form (base64 of the public-key file).
export function makeKeyPair(dir) {
  const pub = join(dir, 'update.pub');
  const sec = join(dir, 'update.key');
  execFileSync('minisign', ['-G', '-f', '-W', '-p', pub, '-s', sec], { stdio: 'ignore' });
  return { pub, sec, key: readFileSync(pub).toString('base64') };
}

// base64 of the signature file of path, its trusted comment naming version.
export function signPackage(keys, path, version, { legacy = false } = {}) {
  const sig = `${path}.minisig`;
  execFileSync('minisign', ['-S', ...(legacy ? ['-l'] : []), '-s', keys.sec, '-x', sig, '-t', `version:${version}`,
    '-m', path], { stdio: 'ignore' });
  return readFileSync(sig).toString('base64');
}

// Starts the server on 127.0.0.1 and an ephemeral port. publish() puts one release in the
// manifest at /downloads/latest.json; the package is served at /packages/<name>.
export async function startUpdateStandin({ platform = `linux-${process.arch === 'x64' ? 'x86_64' : process.arch}` } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'zendaro-updates-'));
  const keys = makeKeyPair(dir);
  let manifest = null;
  let badSignature = false;
  let requests = [];

  const server = createServer((req, res) => {
    requests.push(req.url);
    if (req.method !== 'GET') {
      res.writeHead(405).end();
      return;
    }
    if (req.url === '/downloads/latest.json') {
      if (!manifest) {
        res.writeHead(404).end();
        return;
      }
      const body = JSON.stringify(manifest);
      res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) });
      res.end(body);
      return;
    }
    const match = /^\/packages\/([A-Za-z0-9._-]+)$/.exec(req.url);
    if (!match) {
      res.writeHead(404).end();
      return;
    }
    const file = join(dir, badSignature ? `${match[1]}.bad` : match[1]);
    let size;
    try {
      size = statSync(file).size;
    } catch {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': size });
    createReadStream(file).pipe(res);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const url = `http://127.0.0.1:${server.address().port}`;

  return {
    url,
    key: keys.key,
    pubPath: keys.pub,
    dir,
    // The release offered from now on; bytes are the new program's.
    publish({ version, notes = '', pubDate = new Date().toISOString(), bytes, name = `Zendaro-${version}.AppImage`,
      legacy = false }) {
      const path = join(dir, name);
      writeFileSync(path, bytes);
      const signature = signPackage(keys, path, version, { legacy });
      const bad = Buffer.from(bytes);
      bad[bad.length - 1] ^= 0x01;
      writeFileSync(`${path}.bad`, bad);
      manifest = {
        version,
        notes,
        pub_date: pubDate,
        platforms: { [platform]: { url: `${url}/packages/${name}`, signature } },
      };
      return { path, signature };
    },
    setBadSignature(on) {
      badSignature = Boolean(on);
    },
    requests: () => [...requests],
    // The test host's flags for this stand-in.
    hostArgs: () => ['--update-base-url', url, '--update-pubkey', keys.key],
    async stop() {
      const closed = new Promise((done) => server.close(done));
      server.closeAllConnections();
      await closed;
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
