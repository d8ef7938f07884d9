// Serves one package through the e2e stand-in until stdin closes; prints what the bench needs.
import { readFileSync } from 'node:fs';
import { startUpdateStandin } from '../../tests/e2e/update_standin.js';

const standin = await startUpdateStandin();
const { path } = standin.publish({ version: '0.4.2', bytes: readFileSync(process.argv[2]) });
process.stdout.write(`${JSON.stringify({ url: standin.url, key: standin.key, pub: standin.pubPath, path,
  packageUrl: `${standin.url}/packages/Zendaro-0.4.2.AppImage` })}\n`);
process.stdin.resume();
process.stdin.on('end', async () => {
  await standin.stop();
  process.exit(0);
});
