// What a window shows after a render failure: the tracked time is safe, reload or copy details.
import { useEffect, useRef, useState } from 'react';
import './crashCard.css';

export interface CrashCardProps {
  scope: string;
  version: string;
  error: unknown;
  surface: 'floating' | 'canvas';
}

export function crashDetails(version: string, scope: string, error: unknown): string {
  let line = 'No error message.';
  if (error instanceof Error) {
    if (error.message) line = `${error.name}: ${error.message}`;
  } else if (typeof error === 'string' && error) {
    line = error;
  }
  return `Zendaro ${version} · ${scope} window\n${line}`;
}

async function copyText(text: string): Promise<boolean> {
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch {
    // Fall through to the text-area copy.
  }
  try {
    const area = document.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.appendChild(area);
    area.select();
    const ok = typeof document.execCommand === 'function' && document.execCommand('copy');
    area.remove();
    return ok;
  } catch {
    return false;
  }
}

function UnlitCandle() {
  return (
    <svg className="crash-card__candle" width="44" height="64" viewBox="0 0 44 64" aria-hidden="true" focusable="false">
      <path d="M22 6 v8" stroke="currentColor" strokeWidth="2" strokeLinecap="round" />
      <rect x="12" y="14" width="20" height="40" rx="5" fill="var(--zd-candle)" />
      <ellipse cx="22" cy="58" rx="16" ry="4" fill="var(--zd-muted)" opacity="0.35" />
    </svg>
  );
}

export function CrashCard({ scope, version, error, surface }: CrashCardProps) {
  const [copyState, setCopyState] = useState<'idle' | 'copied' | 'failed'>('idle');
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  const copy = async () => {
    const ok = await copyText(crashDetails(version, scope, error));
    setCopyState(ok ? 'copied' : 'failed');
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopyState('idle'), 2000);
  };

  return (
    <div className={`crash-card crash-card--${surface}`} role="alert">
      <div className="crash-card__panel">
        <UnlitCandle />
        <h1 className="crash-card__title">
          Zendaro hit a <em>snag.</em>
        </h1>
        <p>Your tracked time is safe on this device.</p>
        <div className="crash-card__actions">
          <button type="button" onClick={() => window.location.reload()}>
            Reload
          </button>
          <button type="button" onClick={() => void copy()}>
            {copyState === 'copied' ? 'Copied' : copyState === 'failed' ? 'Couldn’t copy' : 'Copy details'}
          </button>
        </div>
      </div>
    </div>
  );
}
