// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { withTestBackend, type BuildConfig } from './buildConfig';

const built: BuildConfig = { supabaseUrl: 'http://127.0.0.1:54321', supabaseKey: 'sb_publishable_built', downloadsUrl: 'https://example.org/dl', siteUrl: 'https://example.org', version: '1.0.0' };

describe('withTestBackend', () => {
  it('points the page at a loopback stand-in and keeps the rest of the build', () => {
    const config = withTestBackend(built, { supabaseUrl: 'http://127.0.0.1:40123', supabaseKey: 'sb_publishable_run' });
    expect(config).toEqual({ ...built, supabaseUrl: 'http://127.0.0.1:40123', supabaseKey: 'sb_publishable_run' });
  });

  it.each([
    ['no setting', undefined],
    ['not an object', 'http://127.0.0.1:40123'],
    ['another host', { supabaseUrl: 'http://10.0.0.2:40123', supabaseKey: 'k' }],
    ['a name for loopback', { supabaseUrl: 'http://localhost:40123', supabaseKey: 'k' }],
    ['a path after the port', { supabaseUrl: 'http://127.0.0.1:40123/evil', supabaseKey: 'k' }],
    ['a look-alike host', { supabaseUrl: 'http://127.0.0.1:40123@example.org', supabaseKey: 'k' }],
    ['no key', { supabaseUrl: 'http://127.0.0.1:40123' }],
    ['an empty key', { supabaseUrl: 'http://127.0.0.1:40123', supabaseKey: '' }],
  ])('keeps the built backend with %s', (_, backend) => {
    expect(withTestBackend(built, backend)).toBe(built);
  });
});
