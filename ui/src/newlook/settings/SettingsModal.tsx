// The Settings dialog's content: the tab list, the open tab's panel and the save-state footer.
// The dashboard's Settings slot owns the <dialog> itself and loads this module on first use.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Icon } from '../../components/Icon';
import { footerCaption, resolveSettingsAddress, SETTINGS_TABS, type SettingsTabId } from './rules/tabAddress';
import { AccountTab } from './tabs/AccountTab';
import { AppearanceTab } from './tabs/AppearanceTab';
import { GeneralTab } from './tabs/GeneralTab';
import { HelpTab } from './tabs/HelpTab';
import { NotificationsTab } from './tabs/NotificationsTab';
import { TrackingTab } from './tabs/TrackingTab';
import { WidgetTab } from './tabs/WidgetTab';
import { WorkspaceTab } from './tabs/WorkspaceTab';
import { TrackingLender } from './TrackingLender';
import { useSettingsController, type SettingsController, type SettingsTracking } from './useSettingsController';
import './settings.css';

export const SAVED_TEXT = 'Saved';
export const SAVE_FAILED_TEXT = 'Couldn’t save — try again.';
const SECTION_GAP_PX = 4;
export const TOAST_MS = 2600;

export interface SettingsModalProps {
  open: boolean;
  initialTab?: string;
  onClose: () => void;
}

function TabPanel({ tab, c, say }: { tab: SettingsTabId; c: SettingsController; say: (text: string) => void }) {
  switch (tab) {
    case 'general':
      return <GeneralTab c={c} />;
    case 'tracking':
      return <TrackingTab c={c} techniqueName={c.techniqueName} />;
    case 'notifications':
      return <NotificationsTab c={c} techniqueLabel={c.techniqueLabel} />;
    case 'widget':
      return <WidgetTab c={c} say={say} />;
    case 'appearance':
      return <AppearanceTab c={c} />;
    case 'workspace':
      return <WorkspaceTab c={c} />;
    case 'account':
      return <AccountTab c={c} />;
    case 'help':
      return <HelpTab c={c} />;
    default:
      return null;
  }
}

function SettingsBody({ initialTab, onClose }: { initialTab: string; onClose: () => void }) {
  const [address, setAddress] = useState(() => resolveSettingsAddress(initialTab));
  const [section, setSection] = useState<string | null>(address.section);
  const [switched, setSwitched] = useState(false);
  const [scrolled, setScrolled] = useState(false);
  const tab = address.tab;
  const [tracking, setTracking] = useState<SettingsTracking | null>(null);
  const c = useSettingsController(tab, tracking);
  const closeButton = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const tabButtons = useRef(new Map<SettingsTabId, HTMLButtonElement>());
  const firstTab = useRef(tab);
  const [toast, setToast] = useState<{ text: string; at: number } | null>(null);
  const say = useCallback((text: string) => setToast({ text, at: Date.now() }), []);
  useEffect(() => {
    if (!toast) return;
    const timer = setTimeout(() => setToast(null), TOAST_MS);
    return () => clearTimeout(timer);
  }, [toast]);

  // A new address while open re-selects the tab and section.
  useEffect(() => {
    const next = resolveSettingsAddress(initialTab);
    setAddress(next);
    setSection(next.section);
  }, [initialTab]);

  // Before the section request, so a section's own focus (feedback) wins.
  useLayoutEffect(() => {
    closeButton.current?.focus();
  }, []);

  useEffect(() => {
    if (tab !== firstTab.current) setSwitched(true);
  }, [tab]);

  useLayoutEffect(() => {
    const body = panel.current;
    if (!section || !body) return;
    const target = body.querySelector<HTMLElement>(`[data-section="${section.replace(/["\\]/g, '\\$&')}"]`);
    if (target) {
      if (section === 'feedback') {
        target.querySelector<HTMLElement>('input, textarea')?.focus({ preventScroll: true });
      }
      const offset = target.getBoundingClientRect().top - body.getBoundingClientRect().top;
      body.scrollTop += offset - SECTION_GAP_PX;
    }
    setSection(null);
  }, [section, tab]);

  const select = (id: SettingsTabId, focus = false) => {
    setAddress({ tab: id, section: null });
    setSection(null);
    if (panel.current) panel.current.scrollTop = 0;
    if (focus) tabButtons.current.get(id)?.focus();
  };

  const onTabKey = (event: KeyboardEvent) => {
    const index = SETTINGS_TABS.findIndex((entry) => entry.id === tab);
    const last = SETTINGS_TABS.length - 1;
    const to: Record<string, number> = {
      ArrowDown: index === last ? 0 : index + 1,
      ArrowRight: index === last ? 0 : index + 1,
      ArrowUp: index === 0 ? last : index - 1,
      ArrowLeft: index === 0 ? last : index - 1,
      Home: 0,
      End: last,
    };
    if (!(event.key in to)) return;
    event.preventDefault();
    select(SETTINGS_TABS[to[event.key]].id, true);
  };

  const label = SETTINGS_TABS.find((entry) => entry.id === tab)?.label ?? 'General';
  return (
    <div className="prefs-frame" data-tab={tab}>
      <TrackingLender onLend={setTracking} />
      <nav className="prefs-nav">
        <div className="prefs-tabs" role="tablist" aria-orientation="vertical" aria-label="Settings sections" onKeyDown={onTabKey}>
          {SETTINGS_TABS.map((entry) => (
            <button
              key={entry.id}
              ref={(node) => {
                if (node) tabButtons.current.set(entry.id, node);
                else tabButtons.current.delete(entry.id);
              }}
              type="button"
              role="tab"
              id={`prefs-tab-${entry.id}`}
              aria-selected={entry.id === tab}
              aria-controls="prefs-panel"
              tabIndex={entry.id === tab ? 0 : -1}
              className={`prefs-tab${entry.groupStart ? ' starts-group' : ''}${entry.id === tab ? ' is-active' : ''}`}
              onClick={() => select(entry.id)}
            >
              <Icon name={entry.icon} size={17} />
              <span>{entry.label}</span>
            </button>
          ))}
        </div>
        <button type="button" className="prefs-version" onClick={c.versionClick}>
          <span>Zendaro {c.version}</span>
          <span className="prefs-version-note">{c.devMessage ?? 'Private beta'}</span>
        </button>
      </nav>
      <div className="prefs-main">
        <header className="prefs-head">
          <h2>{label}</h2>
          <button ref={closeButton} type="button" className="nl-icon-button" aria-label="Close settings" title="Close" onClick={onClose}>
            <Icon name="x" size={18} />
          </button>
        </header>
        <div
          ref={panel}
          id="prefs-panel"
          className={`prefs-panel${scrolled ? ' is-scrolled' : ''}${switched ? ' is-switched' : ''}`}
          role="tabpanel"
          aria-labelledby={`prefs-tab-${tab}`}
          onScroll={(event) => setScrolled(event.currentTarget.scrollTop > SECTION_GAP_PX)}
        >
          <TabPanel tab={tab} c={c} say={say} />
        </div>
        {toast && (
          <div className="prefs-toast" role="status">
            {toast.text}
          </div>
        )}
        <footer className="prefs-footer" aria-live="polite">
          {c.saveState === 'saved' ? (
            <span className="prefs-saved">
              <Icon name="check" size={14} />
              {SAVED_TEXT}
            </span>
          ) : c.saveState === 'error' ? (
            <span className="prefs-save-error">{SAVE_FAILED_TEXT}</span>
          ) : (
            <span>{footerCaption(tab)}</span>
          )}
        </footer>
      </div>
    </div>
  );
}

/** Nothing is drawn while closed; the body (and its controller state) lives while open. */
export function SettingsModal({ open, initialTab = 'general', onClose }: SettingsModalProps) {
  if (!open) return null;
  return <SettingsBody initialTab={initialTab} onClose={onClose} />;
}

export default SettingsModal;
