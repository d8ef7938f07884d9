// The "Popup Layout" tab: a live editor of the popup geometry record. Every change is stored on this
// device, applied to this document's body as custom properties and announced to every window.
import { useCallback, useEffect, useRef, useState } from 'react';
import { emit, errorText, isDesktopHost } from '../../platform';
import {
  DEFAULT_POPUP_LAYOUT,
  LAYOUT_GROUPS,
  LAYOUT_UPDATE_EVENT,
  POPUP_LAYOUT_KEY,
  applyPopupLayout,
  editPopupLayout,
  loadPopupLayout,
  rowValueText,
  storePopupLayout,
  type LayoutNumberField,
  type LayoutRow,
  type PopupLayout,
} from './popupLayout';

function publish(layout: PopupLayout): void {
  storePopupLayout(layout);
  applyPopupLayout(layout);
  if (!isDesktopHost()) return;
  emit(LAYOUT_UPDATE_EVENT, layout).catch((error: unknown) => console.warn('[DEBUG_PAGE] Failed to emit layout update', errorText(error)));
}

export interface PopupLayoutState {
  layout: PopupLayout;
  setField: (field: LayoutNumberField, input: string | number) => void;
  setDebug: (on: boolean) => void;
  reset: () => void;
}

/** The page's record: loaded, stored, applied and announced when the page opens, then on each change. */
export function usePopupLayout(): PopupLayoutState {
  const [layout, setLayout] = useState<PopupLayout>(() => loadPopupLayout());
  const current = useRef(layout);

  const change = useCallback((next: PopupLayout) => {
    if (next === current.current) return;
    current.current = next;
    setLayout(next);
    publish(next);
  }, []);

  useEffect(() => {
    publish(current.current);
    // Another window's edit: follow what it stored, without announcing it again.
    const onStorage = (event: StorageEvent) => {
      if (event.key !== POPUP_LAYOUT_KEY) return;
      const next = loadPopupLayout();
      current.current = next;
      setLayout(next);
      applyPopupLayout(next);
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, []);

  return {
    layout,
    setField: useCallback((field, input) => change(editPopupLayout(current.current, field, input)), [change]),
    setDebug: useCallback((on) => change(current.current.debug === on ? current.current : { ...current.current, debug: on }), [change]),
    reset: useCallback(() => change({ ...DEFAULT_POPUP_LAYOUT }), [change]),
  };
}

function LayoutRowControls({ row, value, onChange }: { row: LayoutRow; value: number; onChange: (input: string) => void }) {
  // The number field keeps what is typed, so an emptied field stays empty while the record keeps its value.
  const [draft, setDraft] = useState(String(value));
  useEffect(() => setDraft(String(value)), [value]);
  return (
    <div className="dev-layout-row" data-field={row.field}>
      <div className="dev-layout-row__head">
        <span>{row.label}</span>
        <output>{rowValueText(row, value)}</output>
      </div>
      <div className="dev-layout-row__controls">
        <input
          type="range"
          aria-label={`${row.label} slider`}
          min={row.min}
          max={row.max}
          step={row.step}
          value={value}
          onChange={(event) => onChange(event.currentTarget.value)}
        />
        <input
          type="number"
          aria-label={`${row.label} value`}
          min={row.min}
          max={row.max}
          step={row.step}
          value={draft}
          onChange={(event) => {
            setDraft(event.currentTarget.value);
            onChange(event.currentTarget.value);
          }}
        />
      </div>
    </div>
  );
}

export function PopupLayoutEditor({ layout, setField, setDebug, reset }: PopupLayoutState) {
  return (
    <div className="dev-layout">
      <header className="dev-card__head">
        <div>
          <h2>Tracking Popup Editor</h2>
          <p>Tune popup sizing and offsets. Changes apply live.</p>
        </div>
        <div className="dev-actions">
          <label className="dev-check">
            <input type="checkbox" checked={layout.debug} onChange={(event) => setDebug(event.currentTarget.checked)} />
            Layout guides
          </label>
          <button type="button" className="dev-button" onClick={reset}>
            Reset Defaults
          </button>
        </div>
      </header>
      <div className="dev-layout__groups">
        {LAYOUT_GROUPS.map((group) => (
          <section key={group.title} className="dev-card" aria-label={group.title}>
            <h3>{group.title}</h3>
            {group.rows.map((row) => (
              <LayoutRowControls key={row.field} row={row} value={layout[row.field]} onChange={(input) => setField(row.field, input)} />
            ))}
          </section>
        ))}
      </div>
    </div>
  );
}
