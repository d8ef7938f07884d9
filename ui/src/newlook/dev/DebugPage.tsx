// Diagnostics: the developer tools and the popup's tuning, one tab shown at a time. Only the shown
// tab's panel is mounted, so its polls and subscriptions live only while it shows; the popup layout
// record belongs to the page and is applied as soon as the page opens.
import { useCallback, useState, type KeyboardEvent } from 'react';
import type { DevPageViewProps } from './DevPage';
import { TrackingDebugger } from './TrackingDebugger';
import { OnboardingInspector } from './OnboardingInspector';
import { PopupLayoutEditor, usePopupLayout } from './PopupLayoutEditor';
import { DebugOverlay } from './DebugOverlay/DebugOverlay';

export const DEBUG_TABS = [
  { id: 'tracking', label: 'Tracking Debugger' },
  { id: 'overlay', label: 'Debug Overlay' },
  { id: 'layout', label: 'Popup Layout' },
  { id: 'onboarding', label: 'Onboarding' },
] as const;

export type DebugTab = (typeof DEBUG_TABS)[number]['id'];

export default function DebugPage({ onNavigate }: DevPageViewProps) {
  const [tab, setTab] = useState<DebugTab>('tracking');
  const layout = usePopupLayout();

  const onKey = useCallback((event: KeyboardEvent<HTMLDivElement>) => {
    const at = DEBUG_TABS.findIndex((t) => t.id === tab);
    const step = event.key === 'ArrowRight' ? 1 : event.key === 'ArrowLeft' ? -1 : 0;
    if (!step) return;
    event.preventDefault();
    const next = DEBUG_TABS[(at + step + DEBUG_TABS.length) % DEBUG_TABS.length].id;
    setTab(next);
    document.getElementById(`debug-tab-${next}`)?.focus();
  }, [tab]);

  return (
    <section className="dev-debug" aria-labelledby="dev-debug-title">
      <header className="dev-debug__head">
        <div>
          <h1 id="dev-debug-title">Diagnostics</h1>
          <p>Developer tools and popup tuning are isolated here.</p>
        </div>
        <button type="button" className="dev-button" onClick={() => onNavigate('dashboard')}>
          Back to Dashboard
        </button>
      </header>
      <div className="dev-tabs" role="tablist" aria-label="Diagnostics tabs" onKeyDown={onKey}>
        {DEBUG_TABS.map((t) => (
          <button
            key={t.id}
            type="button"
            role="tab"
            id={`debug-tab-${t.id}`}
            aria-controls={`debug-panel-${t.id}`}
            aria-selected={tab === t.id}
            tabIndex={tab === t.id ? 0 : -1}
            className={tab === t.id ? 'dev-tab is-selected' : 'dev-tab'}
            onClick={() => setTab(t.id)}
          >
            {t.label}
          </button>
        ))}
      </div>
      <div className="dev-panel" role="tabpanel" id={`debug-panel-${tab}`} aria-labelledby={`debug-tab-${tab}`} tabIndex={0}>
        {tab === 'tracking' && <TrackingDebugger />}
        {tab === 'overlay' && <DebugOverlay />}
        {tab === 'layout' && <PopupLayoutEditor {...layout} />}
        {tab === 'onboarding' && <OnboardingInspector />}
      </div>
    </section>
  );
}
