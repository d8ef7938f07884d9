// General: start-up and window, dates and times, and what the app may report.
import { timeZoneLabel } from '../rules/smallRules';
import { Row, Section, Segmented, SwitchRow } from '../controls';
import type { SettingsController } from '../useSettingsController';

function systemZone(): string | null {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || null;
  } catch {
    return null;
  }
}

export function GeneralTab({ c }: { c: SettingsController }) {
  const t = c.toggles;
  return (
    <>
      <Section id="startup" title="Startup & window">
        <SwitchRow label="Launch on startup" checked={t.launchOnStartup} onChange={() => c.flip('launchOnStartup')} />
        <SwitchRow label="Start tracking on launch" checked={t.startTrackingOnLaunch} onChange={() => c.flip('startTrackingOnLaunch')} />
        <SwitchRow label="Minimize to tray" checked={t.minimizeToTray} onChange={() => c.flip('minimizeToTray')} />
        <SwitchRow
          label={c.platform === 'macos' ? 'Show in menu bar' : 'Show in the tray'}
          checked={t.showInMenuBar}
          onChange={() => c.flip('showInMenuBar')}
        />
      </Section>
      <Section id="dates" title="Dates & times">
        <Row label="First day of week">
          <Segmented
            label="First day of week"
            value={c.firstDayOfWeek}
            choices={[{ value: 'Mon', label: 'Mon' }, { value: 'Sun', label: 'Sun' }]}
            onChange={c.setFirstDayOfWeek}
          />
        </Row>
        <Row label="Time format">
          <Segmented
            label="Time format"
            value={c.timeFormat}
            choices={[{ value: '12h', label: '12h' }, { value: '24h', label: '24h' }]}
            onChange={c.setTimeFormat}
          />
        </Row>
        <Row label="Date format">
          <Segmented
            label="Date format"
            value={c.dateFormat}
            choices={[
              { value: 'MM/DD/YYYY', label: 'MM/DD/YYYY' },
              { value: 'DD/MM/YYYY', label: 'DD/MM/YYYY' },
              { value: 'YYYY-MM-DD', label: 'YYYY-MM-DD' },
            ]}
            onChange={c.setDateFormat}
          />
        </Row>
        <Row label="Time zone" text={`Follows ${c.platformName}.`}>
          <span className="prefs-value">{timeZoneLabel(systemZone())}</span>
        </Row>
      </Section>
      <Section id="improve" title="Help Zendaro improve">
        <SwitchRow label="Crash reports" checked={t.crashReporting} onChange={() => c.flip('crashReporting')} />
        <SwitchRow label="Share anonymous usage" checked={t.anonymousUsage} onChange={() => c.flip('anonymousUsage')} />
      </Section>
    </>
  );
}
