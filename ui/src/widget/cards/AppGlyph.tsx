// An app's glyph: each picture tried in turn until one loads, then the app's letter.
import { useState } from 'react';
import type { GlyphSources } from './glyph';

export function AppGlyph({ app, sources, size = 26 }: { app: string; sources: GlyphSources; size?: number }) {
  const [failed, setFailed] = useState<readonly string[]>([]);
  const src = sources.images.find((s) => !failed.includes(s));
  if (src) {
    return (
      <img
        className="widget-glyph"
        src={src}
        width={size}
        height={size}
        alt={app}
        draggable={false}
        onError={() => setFailed((was) => [...was, src])}
      />
    );
  }
  return (
    <span className="widget-glyph is-letter" role="img" aria-label={app || '?'} style={{ width: size, height: size }}>
      {sources.letter}
    </span>
  );
}
