// The sync engines and the leaderboard's client against a running hosted stand-in
// (scripts/suites/31-cloud-push starts one):
// Node, the pinned client library, no DOM and no fakes of the app's set-up.
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    environment: 'node',
    include: ['src/**/*.standin.test.ts', 'bench/**/*.measure.test.ts'],
    fileParallelism: false,
    testTimeout: 60000,
  },
});
