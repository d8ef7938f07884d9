// Appearance: theme, the tracking panel's size and this window's spacing.
import { useState } from 'react';
import { Icon } from '../../../components/Icon';
import { Row, Section, Segmented } from '../controls';
import type { SettingsController } from '../useSettingsController';

const THEMES = [
  { value: 'auto', label: 'Auto', icon: 'sunrise' },
  { value: 'light', label: 'Light', icon: 'sun' },
  { value: 'dark', label: 'Dark', icon: 'moon' },
] as const;

export function AppearanceTab({ c }: { c: SettingsController }) {
  const [compact, setCompact] = useState(() => document.documentElement.classList.contains('is-compact'));
  const chooseSpacing = (value: 'default' | 'compact') => {
    // Spacing is for this window and this session only.
    document.documentElement.classList.toggle('is-compact', value === 'compact');
    setCompact(value === 'compact');
  };
  return (
    <>
      <Section id="theme" title="Theme" caption={`Auto follows ${c.platformName}, and switches when ${c.platformName} does.`}>
        <div className="prefs-themes" role="radiogroup" aria-label="Theme">
          {THEMES.map((theme) => (
            <button
              key={theme.value}
              type="button"
              role="radio"
              aria-checked={c.theme.preference === theme.value}
              className={`prefs-theme prefs-theme-${theme.value}${c.theme.preference === theme.value ? ' is-active' : ''}`}
              onClick={() => c.theme.choose(theme.value)}
            >
              <span className="prefs-theme-preview" aria-hidden="true" />
              <Icon name={theme.icon} size={16} />
              <span>{theme.label}</span>
            </button>
          ))}
        </div>
      </Section>
      <Section id="panel" title="Tracking panel size">
        <Row label="Tracking panel size">
          <Segmented
            label="Tracking panel size"
            value={c.popupSize}
            choices={[{ value: 's', label: 'Small' }, { value: 'm', label: 'Medium' }, { value: 'l', label: 'Large' }]}
            onChange={c.setPopupSize}
          />
        </Row>
        <Row label="Interface spacing">
          <Segmented
            label="Interface spacing"
            value={compact ? 'compact' : 'default'}
            choices={[{ value: 'default', label: 'Default' }, { value: 'compact', label: 'Compact' }]}
            onChange={chooseSpacing}
          />
        </Row>
        <Row label="Interface size" text="Coming" disabled>
          <Segmented
            label="Interface size"
            value="100"
            disabled
            choices={[{ value: '80', label: '80%' }, { value: '90', label: '90%' }, { value: '96', label: '96%' }, { value: '100', label: '100%' }]}
            onChange={() => undefined}
          />
        </Row>
      </Section>
    </>
  );
}
