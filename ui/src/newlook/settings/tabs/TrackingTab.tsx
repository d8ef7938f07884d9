// Tracking: the working day, idle and away, the global shortcut and what the app may watch.
import { dayButtons, workDaysText, workWindowText } from '../rules/workWindow';
import { IDLE_THRESHOLD_STEPS } from '../rules/stepper';
import type { IdleReturnMode } from '../rules/smallRules';
import { Row, Section, Segmented, Stepper, Switch, SwitchRow } from '../controls';
import { WorkWindowSlider } from '../WorkWindowSlider';
import { AutopilotSection } from './AutopilotSection';
import type { SettingsController } from '../useSettingsController';

const DAY_LETTERS: Record<string, string> = {
  monday: 'M', tuesday: 'T', wednesday: 'W', thursday: 'T', friday: 'F', saturday: 'S', sunday: 'S',
};
const dayName = (day: string) => day.charAt(0).toUpperCase() + day.slice(1);

export const MIC_PRIVACY = 'Zendaro only checks whether the mic is busy — never what you say or which app.';

export function TrackingTab({ c, techniqueName }: { c: SettingsController; techniqueName?: string }) {
  const t = c.toggles;
  const appsOff = !t.trackApplications;
  return (
    <>
      <Section id="day" title="Your day" caption="Your daily goal is the length of your work window.">
        <Row label="Work window" text={workWindowText(c.span)} />
        <WorkWindowSlider value={c.workWindow} timeFormat={c.timeFormat} onChange={c.setWorkWindow} />
        <Row label="Work days" text={workDaysText(c.enabledDays, c.span, c.goals.monthly)}>
          <div className="prefs-days">
            {dayButtons(c.firstDayOfWeek).map((day) => (
              <button
                key={day}
                type="button"
                aria-label={dayName(day)}
                aria-pressed={c.schedule[day]?.enabled === true}
                onClick={() => c.toggleWorkDay(day)}
              >
                {DAY_LETTERS[day]}
              </button>
            ))}
          </div>
        </Row>
      </Section>
      <Section id="idle" title="Idle & away">
        <Row label="Idle threshold" text="Idle starts at the time you chose; away comes a minute after that.">
          <Stepper name="Idle threshold" value={c.idleThreshold} unit=" sec" bounds={IDLE_THRESHOLD_STEPS} onChange={c.setIdleThreshold} />
        </Row>
        <Row label="When you come back" text="For 5+ minutes away while the timer runs. Applies to all your devices.">
          <Segmented<IdleReturnMode>
            label="When you come back"
            value={c.idleReturnMode}
            choices={[{ value: 'keep', label: 'Keep' }, { value: 'ask', label: 'Ask me' }, { value: 'off', label: 'Don\'t count' }]}
            onChange={c.setIdleReturnMode}
          />
        </Row>
        <SwitchRow
          label="Keep tracking after discarding"
          text={c.idleReturnMode === 'ask' ? 'Off: the candle goes out when away time is dropped.' : 'Ask mode only.'}
          checked={t.resumeAfterIdle}
          onChange={() => c.flip('resumeAfterIdle')}
          disabled={c.idleReturnMode !== 'ask'}
        />
        <SwitchRow
          label="Count voice & calls as activity"
          text={
            c.voice.supported
              ? `Dictation and calls keep you active. ${MIC_PRIVACY}`
              : `Not available on Linux yet. ${MIC_PRIVACY}`
          }
          checked={c.voice.on}
          onChange={c.voice.toggle}
          disabled={!c.voice.supported}
        />
        <SwitchRow label="Count idle time as billable" checked={t.billIdleTime} onChange={() => c.flip('billIdleTime')} />
        {techniqueName && (
          <Row label="Focus technique" text="Breaks are tracked on their own. Pick the technique on the popup, under the candle.">
            <span className="prefs-value">{techniqueName}</span>
          </Row>
        )}
      </Section>
      <Section id="shortcut" title="Global shortcut">
        <Row
          label="Global shortcut"
          text={
            <>
              {c.shortcut.keys.map((keyName) => (
                <kbd key={keyName}>{keyName}</kbd>
              ))}
              {c.shortcut.hint}
            </>
          }
          error={c.shortcut.errorText}
        >
          <Switch label="Global shortcut" checked={c.shortcut.on} onChange={c.shortcut.toggle} />
        </Row>
      </Section>
      <Section id="apps" title="Apps">
        <SwitchRow label="Monitor active applications" checked={t.trackApplications} onChange={() => c.flip('trackApplications')} />
        <SwitchRow label="Read window titles" checked={t.trackWindowTitles} onChange={() => c.flip('trackWindowTitles')} />
        <SwitchRow label="Blur window titles" checked={t.blurWindowTitles} onChange={() => c.flip('blurWindowTitles')} />
        <SwitchRow label="Show app icons" checked={t.showAppIcons} onChange={() => c.flip('showAppIcons')} />
        <SwitchRow
          label="Suggest a project when an app says otherwise"
          text={
            appsOff
              ? 'Turn on Monitor active applications to use this.'
              : 'Only while tracking, only after 3 minutes in the same app, and only ever as a suggestion.'
          }
          checked={c.localToggles['app-suggestions-enabled']}
          onChange={() => c.toggleLocalSetting('app-suggestions-enabled')}
          disabled={appsOff}
        />
      </Section>
      <AutopilotSection disabled={appsOff} />
    </>
  );
}
