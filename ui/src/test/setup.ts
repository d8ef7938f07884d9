import { afterEach } from 'vitest';

// Files in the node environment (a `@vitest-environment node` line) render nothing, so they skip
// loading the DOM testing library.
if (typeof document !== 'undefined') {
  const { cleanup } = await import('@testing-library/react');
  afterEach(() => cleanup());
}
