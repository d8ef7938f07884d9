// The Node benchmarks' side of bench/figures.py: one figure with a goal, appended as a JSON line
// to the file named by ZENDARO_BENCH_FIGURES for the table `make bench` prints at its end.
import { appendFileSync } from 'node:fs';

export function figure(name, value, goal, op = '<=', unit = '') {
  const path = process.env.ZENDARO_BENCH_FIGURES;
  if (!path) return;
  const shown = Number.isFinite(value) ? value : null;
  appendFileSync(path, `${JSON.stringify({ name, value: shown, unit, goal, op })}\n`);
}
