// The small controls every dashboard page uses.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Floating } from './Floating';
import { useReducedMotion } from '../../onboarding/useReducedMotion';

export function IconButton({ label, children, className = '', ...rest }: { label: string; children: ReactNode } & React.ButtonHTMLAttributes<HTMLButtonElement>) {
  return (
    <button type="button" className={`nl-icon-button ${className}`.trim()} aria-label={label} title={label} {...rest}>
      {children}
    </button>
  );
}

export interface SegmentOption {
  value: string;
  label: string;
}

export function Segmented({ kind, options, value, onChange, label }: { kind: 'pressed' | 'tabs' | 'nav'; options: SegmentOption[]; value: string; onChange: (value: string) => void; label: string }) {
  const refs = useRef<Array<HTMLButtonElement | null>>([]);
  if (kind === 'tabs') {
    const index = Math.max(0, options.findIndex((o) => o.value === value));
    const move = (next: number) => {
      const wrapped = (next + options.length) % options.length;
      onChange(options[wrapped].value);
      refs.current[wrapped]?.focus();
    };
    return (
      <div className="nl-segmented" role="tablist" aria-label={label}>
        {options.map((option, i) => (
          <button
            key={option.value}
            ref={(el) => void (refs.current[i] = el)}
            type="button"
            role="tab"
            aria-selected={i === index}
            tabIndex={i === index ? 0 : -1}
            onClick={() => option.value !== value && onChange(option.value)}
            onKeyDown={(event) => {
              const to = { ArrowRight: index + 1, ArrowLeft: index - 1, Home: 0, End: options.length - 1 }[event.key];
              if (to === undefined) return;
              event.preventDefault();
              move(to);
            }}
          >
            {option.label}
          </button>
        ))}
      </div>
    );
  }
  if (kind === 'nav') {
    return (
      <nav className="nl-segmented" aria-label={label}>
        {options.map((option) => (
          <button key={option.value} type="button" aria-current={option.value === value ? 'page' : undefined} onClick={() => onChange(option.value)}>
            {option.label}
          </button>
        ))}
      </nav>
    );
  }
  return (
    <div className="nl-segmented" role="group" aria-label={label}>
      {options.map((option) => (
        <button key={option.value} type="button" aria-pressed={option.value === value} onClick={() => onChange(option.value)}>
          {option.label}
        </button>
      ))}
    </div>
  );
}

export function Switch({ checked, onChange, label, row }: { checked: boolean; onChange: (next: boolean) => void; label: string; row?: ReactNode }) {
  const control = (
    <button type="button" role="switch" className="nl-switch" aria-checked={checked} aria-label={label} onClick={() => onChange(!checked)}>
      <span className="nl-switch-thumb" />
    </button>
  );
  if (!row) return control;
  return (
    <div className="nl-switch-row">
      <span className="nl-switch-words" onClick={() => onChange(!checked)}>
        {row}
      </span>
      {control}
    </div>
  );
}

export function InfoButton({ label, children }: { label: string; children: ReactNode }) {
  const [anchor, setAnchor] = useState<HTMLButtonElement | null>(null);
  return (
    <>
      <button type="button" className="nl-method" aria-label={label} aria-expanded={anchor !== null} onClick={(event) => setAnchor(anchor ? null : event.currentTarget)} onBlur={() => setAnchor(null)}>
        i
      </button>
      {anchor && (
        <Floating anchor={anchor} variant="note" role="note" sides={['bottom', 'top']} container={anchor.closest('dialog[open]')}>
          {children}
        </Floating>
      )}
    </>
  );
}

/** Runs once from 0 to its value when its data is ready, then shows the value as it changes. */
export function CountUp({ value, ready = true, format = (n: number) => String(n), durationMs = 700 }: { value: number; ready?: boolean; format?: (n: number) => string; durationMs?: number }) {
  const reduced = useReducedMotion();
  // The counted figure while the count runs (or 0 before it); null once it follows the value, so a
  // later change renders once rather than once more from an effect.
  const [counted, setCounted] = useState<number | null>(reduced ? null : 0);
  const ran = useRef(false);
  const following = useRef(counted === null);
  const latest = useRef(value);
  latest.current = value;
  const positive = value > 0;
  useEffect(() => {
    if (!ready || ran.current) return;
    if (reduced || !positive) {
      // Only when it is not following already: even a same-value update costs a render.
      if (following.current === false) setCounted(null);
      following.current = true;
      return;
    }
    ran.current = true;
    const started = performance.now();
    let frame = 0;
    let finished = false;
    const step = (at: number) => {
      const t = Math.min(1, (at - started) / durationMs);
      const target = latest.current;
      const next = target * (1 - (1 - t) ** 3);
      finished = t >= 1;
      following.current = finished;
      setCounted(finished ? null : Number.isInteger(target) ? Math.round(next) : next);
      if (!finished) frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
    return () => {
      cancelAnimationFrame(frame);
      // Cut short, the figure follows the value from here on.
      if (!finished) {
        following.current = true;
        setCounted(null);
      }
    };
  }, [positive, ready, reduced, durationMs]);
  return <span className="nl-count">{format(counted === null ? value : counted)}</span>;
}

export function PanelHeader({ title, caption, actions }: { title: ReactNode; caption?: ReactNode; actions?: ReactNode }) {
  return (
    <header className="nl-panel-header">
      <div>
        <h2>{title}</h2>
        {caption && <p>{caption}</p>}
      </div>
      {actions && <div className="nl-panel-actions">{actions}</div>}
    </header>
  );
}

export function Sparkline({ values }: { values: number[] }) {
  if (values.length < 2) return null;
  const max = Math.max(...values, 1);
  const points = values.map((v, i) => `${((i / (values.length - 1)) * 74).toFixed(2)},${(30 - (v / max) * 28).toFixed(2)}`).join(' ');
  return (
    <svg className="nl-sparkline" viewBox="0 0 74 32" role="img" aria-label="Trend over the last seven days">
      <polyline points={points} fill="none" stroke="currentColor" strokeWidth={1.8} strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

export type MetricTone = 'productive' | 'idle' | 'break' | 'focus' | 'goal';

export interface MetricItem {
  tone: MetricTone;
  icon: ReactNode;
  label: string;
  value: ReactNode;
  caption?: ReactNode;
  /** "x,y" points in a 72 × 32 box; a line is drawn when there are at least two. */
  trend?: string;
  trendLabel?: string;
}

export function MetricsRow({ items, label }: { items: MetricItem[]; label?: string }) {
  return (
    <ul className="nl-metrics" aria-label={label}>
      {items.map((item) => (
        <li key={item.label} className={`nl-metric is-${item.tone}`}>
          <span className="nl-metric-icon" style={{ color: `var(--nl-${item.tone})` }}>{item.icon}</span>
          <span className="nl-metric-label">{item.label}</span>
          <span className="nl-metric-value">{item.value}</span>
          {item.caption && <span className="nl-metric-caption">{item.caption}</span>}
          {item.trend && item.trend.includes(' ') && (
            <svg className="nl-sparkline" viewBox="0 0 74 32" role="img" aria-label={item.trendLabel ?? 'Trend over the last seven days'} style={{ color: `var(--nl-${item.tone})` }}>
              <polyline points={item.trend} fill="none" stroke="currentColor" strokeWidth={1.8} strokeLinecap="round" strokeLinejoin="round" />
            </svg>
          )}
        </li>
      ))}
    </ul>
  );
}
