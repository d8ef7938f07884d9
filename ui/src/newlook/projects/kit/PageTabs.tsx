// A tab strip: Arrow Left and Right wrap, Home and End jump; only the selected tab is tabbable.
import { useRef } from 'react';

export interface PageTab<K extends string> {
  key: K;
  label: string;
  count?: number;
}

export function PageTabs<K extends string>({ label, tabs, value, onChange }: { label: string; tabs: PageTab<K>[]; value: K; onChange: (key: K) => void }) {
  const refs = useRef<Array<HTMLButtonElement | null>>([]);
  const index = Math.max(0, tabs.findIndex((tab) => tab.key === value));
  const go = (to: number) => {
    const wrapped = (to + tabs.length) % tabs.length;
    refs.current[wrapped]?.focus();
    if (tabs[wrapped]!.key !== value) onChange(tabs[wrapped]!.key);
  };
  return (
    <div className="pp-tabs" role="tablist" aria-label={label}>
      {tabs.map((tab, i) => (
        <button
          key={tab.key}
          ref={(el) => void (refs.current[i] = el)}
          type="button"
          role="tab"
          aria-selected={i === index}
          tabIndex={i === index ? 0 : -1}
          className="pp-tab"
          onClick={() => tab.key !== value && onChange(tab.key)}
          onKeyDown={(event) => {
            const to = { ArrowRight: index + 1, ArrowLeft: index - 1, Home: 0, End: tabs.length - 1 }[event.key];
            if (to === undefined) return;
            event.preventDefault();
            go(to);
          }}
        >
          {tab.label}
          {tab.count !== undefined && <span className="pp-tab-count">{tab.count}</span>}
        </button>
      ))}
    </div>
  );
}
