// Notifications: the master switch, the candle's lines, reminders and quiet hours. While the
// master switch is off every control below it is disabled but keeps its value.
import { quietHourChoices } from '../rules/smallRules';
import { BREAK_INTERVAL_STEPS, CHECK_IN_STEPS } from '../rules/stepper';
import { Row, Section, Select, Stepper, SwitchRow } from '../controls';
import type { SettingsController } from '../useSettingsController';
import type { ToggleKey } from '../toggleFields';

export const SOUNDS_HINT = 'Also needs Play notification sounds.';

export function NotificationsTab({ c, techniqueLabel = 'Freeform' }: { c: SettingsController; techniqueLabel?: string }) {
  const t = c.toggles;
  const off = !t.notificationsEnabled;
  const sw = (key: ToggleKey, label: string, text?: string, extraOff = false) => (
    <SwitchRow label={label} text={text} checked={t[key]} onChange={() => c.flip(key)} disabled={off || extraOff} />
  );
  const focusWord = techniqueLabel === 'Freeform' ? 'focus' : techniqueLabel;
  return (
    <>
      <Section id="notifications" title="Notifications">
        <SwitchRow label="Notifications" checked={t.notificationsEnabled} onChange={() => c.flip('notificationsEnabled')} />
      </Section>
      <Section id="candle" title="The candle" caption="Lines that appear above the flame on your desktop.">
        {sw('widgetCoach', 'Let the candle speak first')}
        <SwitchRow label="Check-ins" checked={c.checkIns.on} onChange={c.checkIns.toggle} disabled={off} />
        <Row label="Check-in interval" disabled={off || !c.checkIns.on}>
          <Stepper
            name="Check-in interval"
            value={c.checkIns.interval}
            unit=" min"
            bounds={CHECK_IN_STEPS}
            onChange={c.checkIns.setInterval}
            disabled={off || !c.checkIns.on}
          />
        </Row>
        <SwitchRow
          label="Chime"
          hint={t.playSounds ? null : SOUNDS_HINT}
          checked={c.widget.prefs.chime}
          onChange={() => c.widget.update({ chime: !c.widget.prefs.chime })}
          disabled={off}
        />
        {sw('idleReminders', 'Idle reminders')}
        {sw('scheduleReminders', 'Workday started, not tracking')}
        {sw('goalPacing', 'Behind pace today')}
        {sw('goalReached', 'Goal reached')}
        {sw('goalMilestones', 'Extra goal milestones')}
      </Section>
      <Section id="reminders" title="Reminders & summaries">
        {sw('breakReminders', 'Long-session break nudges')}
        <Row label="Break nudge interval" disabled={off || !t.breakReminders}>
          <Stepper
            name="Break nudge interval"
            value={c.breakInterval}
            unit=" min"
            bounds={BREAK_INTERVAL_STEPS}
            onChange={c.setBreakInterval}
            disabled={off || !t.breakReminders}
          />
        </Row>
        {sw('breakOverAlerts', 'Break over alerts')}
        {sw('focusNotifications', 'Focus session alerts', `When a ${focusWord} block starts and ends.`)}
        {sw('dailySummaries', 'Daily summary')}
        {sw('weeklyReports', 'Weekly report')}
        {sw('playSounds', 'Play notification sounds')}
        {sw('dndEnabled', 'Do Not Disturb')}
        <Row label="Quiet hours" disabled={off || !t.dndEnabled}>
          <Select
            label="Quiet hours start"
            value={c.quietHours.start}
            choices={quietHourChoices(c.quietHours.start, c.timeFormat)}
            onChange={c.quietHours.setStart}
            disabled={off || !t.dndEnabled}
          />
          <Select
            label="Quiet hours end"
            value={c.quietHours.end}
            choices={quietHourChoices(c.quietHours.end, c.timeFormat)}
            onChange={c.quietHours.setEnd}
            disabled={off || !t.dndEnabled}
          />
        </Row>
      </Section>
    </>
  );
}
