// Times several operations in turn, one of each per round, so a change in the machine's load falls
// on all of them alike rather than on whichever ran in that stretch; then writes each one's median,
// p99 and maximum to the file the bench script names.
import { writeFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';

export type Mark = [name: string, run: () => Promise<unknown>];

const quantile = (sorted: number[], q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

export async function timeInTurn(marks: Mark[], { rounds = 200, warmup = 20 } = {}): Promise<void> {
  const samples = new Map(marks.map(([name]) => [name, [] as number[]]));
  for (let round = 0; round < warmup + rounds; round++) {
    for (const [name, run] of marks) {
      const start = performance.now();
      await run();
      if (round >= warmup) samples.get(name)!.push(performance.now() - start);
    }
  }
  const figures = [...samples].map(([name, ms]) => {
    const sorted = [...ms].sort((a, b) => a - b);
    return { name, median: quantile(sorted, 0.5), p99: quantile(sorted, 0.99), max: sorted[sorted.length - 1], sampleCount: sorted.length };
  });
  const out = process.env.ZENDARO_BENCH_OUT;
  if (!out) throw new Error('the bench script names the figures file');
  writeFileSync(out, JSON.stringify({ marks: figures }));
}
