// The slot's layers: each new content rises in a layer of its own while the one before fades out
// and goes after 200 ms; a layer is kept 8 px inside the window.
import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import type { RegionName } from '../pointer/clickThrough';
import { LAYER_FADE_MS, layerShift } from './panelRules';

export interface SlotContent {
  key: string;
  /** The region the pointer regions measure it as; none for a chip. */
  region: RegionName | null;
  node: ReactNode;
}

interface Layer extends SlotContent {
  leaving: boolean;
}

function LayerBox({ layer }: { layer: Layer }) {
  const box = useRef<HTMLDivElement>(null);
  const [shift, setShift] = useState(0);
  const shiftRef = useRef(0);
  shiftRef.current = shift;
  // Measured once the layer is drawn: its place without the shift decides the shift.
  useLayoutEffect(() => {
    const el = box.current;
    if (!el || layer.leaving) return;
    const rect = el.firstElementChild?.getBoundingClientRect() ?? el.getBoundingClientRect();
    if (!(rect.width > 0)) return;
    const next = layerShift(rect.left - shiftRef.current, rect.width, window.innerWidth);
    if (Math.abs(next - shiftRef.current) > 0.5) setShift(next);
  }, [layer.key, layer.leaving]);
  return (
    <div
      ref={box}
      className={`widget-layer${layer.leaving ? ' is-leaving' : ''}`}
      data-layer-region={layer.region ?? undefined}
      data-leaving={layer.leaving ? 'true' : undefined}
      aria-hidden={layer.leaving ? true : undefined}
      inert={layer.leaving}
      style={shift ? { transform: `translateX(${shift}px)` } : undefined}
    >
      {layer.node}
    </div>
  );
}

export function SlotLayers({ content }: { content: SlotContent | null }) {
  const [layers, setLayers] = useState<Layer[]>([]);
  const key = content?.key ?? null;
  const latest = useRef(content);
  latest.current = content;

  useLayoutEffect(() => {
    setLayers((was) => {
      const kept = was.filter((l) => l.key !== key).map((l) => (l.leaving ? l : { ...l, leaving: true }));
      return latest.current ? [...kept, { ...latest.current, leaving: false }] : kept;
    });
    const timer = window.setTimeout(() => setLayers((was) => was.filter((l) => !l.leaving)), LAYER_FADE_MS);
    return () => window.clearTimeout(timer);
  }, [key]);

  // The showing layer redraws with its content.
  const shown = layers.map((l) => (!l.leaving && content && l.key === content.key ? { ...l, node: content.node, region: content.region } : l));
  return (
    <div className="desktop-widget__slot" data-slot={content ? 'shown' : 'empty'}>
      {shown.map((layer) => (
        <LayerBox key={layer.key} layer={layer} />
      ))}
    </div>
  );
}
