/// <reference types="vitest/config" />
import { defineConfig } from 'vite';

// Date tests are written against one zone with daylight saving; the test workers inherit it.
if (process.env.VITEST) process.env.TZ = 'Europe/London';

// The app is served from the embedded scheme, so every asset path stays relative.
export default defineConfig({
  base: './',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 2048,
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['./src/test/setup.ts'],
  },
});
