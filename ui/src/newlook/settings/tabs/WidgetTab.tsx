// Widget: how the desktop candle shows itself, which of its lines it may say, "Try it", and still
// pictures of every widget state on the person's own projects.
import { useState } from 'react';
import { Icon } from '../../../components/Icon';
import { CHECK_IN_STEPS } from '../rules/stepper';
import { GUARD_RAILS } from '../rules/guardRails';
import { useLookContext, useMomentLines } from '../rules/momentSamples';
import { useSessionSelector } from '../../live/stores';
import { WidgetPreviews } from '../../../widget/previews/WidgetPreviews';
import {
  canTryInSettings,
  gateCaption,
  isMuted,
  MOMENT_GROUPS,
  momentsOf,
  toggleMuted,
  type Moment,
} from '../rules/moments';
import { Row, Section, Segmented, Stepper, Switch, SwitchRow } from '../controls';
import { toggleKeyOfField } from '../toggleFields';
import { tryMoment as sendTry } from '../tryMoment';
import type { SettingsController } from '../useSettingsController';
import { SOUNDS_HINT } from './NotificationsTab';

export { GUARD_RAILS };

export function momentsCaption(notificationsOn: boolean, speaksFirst: boolean): string {
  if (!notificationsOn) return 'Notifications are off, so the candle keeps quiet. Turn them on in Notifications.';
  if (speaksFirst) return 'Each line on or off. Try it makes the candle say it on your desktop.';
  return 'Speak first is off: most of these arrive as desktop notifications instead.';
}

interface MomentSwitch {
  checked: boolean;
  toggle: () => void;
  disabled: boolean;
}

function switchOf(moment: Moment, c: SettingsController, off: boolean): MomentSwitch | null {
  const gate = moment.gate;
  switch (gate.kind) {
    case 'preview':
      return null;
    case 'check-in':
      return { checked: c.checkIns.on, toggle: c.checkIns.toggle, disabled: off };
    case 'profile': {
      const key = toggleKeyOfField(gate.field);
      if (!key) return null;
      return { checked: c.toggles[key], toggle: () => c.flip(key), disabled: off };
    }
    case 'local':
      return {
        checked: c.localToggles['app-suggestions-enabled'],
        toggle: () => c.toggleLocalSetting('app-suggestions-enabled'),
        disabled: off || !c.toggles.trackApplications,
      };
    default: {
      const muted = c.widget.prefs.mutedMoments;
      return {
        checked: !isMuted(moment.key, muted),
        toggle: () => c.widget.update({ mutedMoments: toggleMuted(moment.key, c.widget.prefs.mutedMoments) }),
        disabled: off,
      };
    }
  }
}

export interface WidgetTabProps {
  c: SettingsController;
  /** The dialog's toast. */
  say: (text: string) => void;
  tryMoment?: (key: string) => Promise<string>;
}

export function WidgetTab({ c, say, tryMoment = sendTry }: WidgetTabProps) {
  const t = c.toggles;
  const off = !t.notificationsEnabled;
  const prefs = c.widget.prefs;
  const [trying, setTrying] = useState<string | null>(null);
  const lines = useMomentLines({ timeFormat: c.timeFormat, checkInIntervalMinutes: c.checkIns.interval });
  const sessionTitle = useSessionSelector((s) => s.sessionTitle);
  const sessionStart = useSessionSelector((s) => s.sessionStart);
  const startMs = sessionStart ? Date.parse(sessionStart) : NaN;
  const look = useLookContext({
    timeFormat: c.timeFormat,
    checkIn: { enabled: c.checkIns.on, intervalMinutes: c.checkIns.interval },
    question: lines['check-in'],
    session: { title: sessionTitle, startMs: Number.isFinite(startMs) ? startMs : null },
  });
  const tryTitle = off ? 'Notifications are off' : !prefs.enabled ? 'Show the widget first' : 'Make the candle say it now';

  const runTry = async (key: string) => {
    setTrying(key);
    try {
      say(await tryMoment(key));
    } finally {
      setTrying((current) => (current === key ? null : current));
    }
  };

  return (
    <>
      <Section id="candle" title="The widget" caption="The candle on your desktop, while the popup is closed.">
        <SwitchRow
          label="Show the widget"
          text="The tray’s “Show widget” always brings it back."
          checked={prefs.enabled}
          onChange={() => c.widget.update({ enabled: !prefs.enabled })}
        />
        <Row label="Corner" text="Bottom left or bottom right of your screen. A sideways swipe on the candle moves it too.">
          <Segmented
            label="Corner"
            value={prefs.side}
            choices={[{ value: 'left', label: 'Left' }, { value: 'right', label: 'Right' }]}
            onChange={(side) => c.widget.update({ side })}
          />
        </Row>
        <SwitchRow label="Let the candle speak first" checked={t.widgetCoach} onChange={() => c.flip('widgetCoach')} disabled={off} />
        <SwitchRow
          label="Chime"
          hint={t.playSounds ? null : SOUNDS_HINT}
          checked={prefs.chime}
          onChange={() => c.widget.update({ chime: !prefs.chime })}
          disabled={off}
        />
        <SwitchRow
          label="Check-ins"
          text="While you track, the candle asks what you did since the last time. Your answer becomes a note on the Calendar."
          checked={c.checkIns.on}
          onChange={c.checkIns.toggle}
          disabled={off}
        />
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
      </Section>
      <Section id="moments" title="What the candle says" caption={momentsCaption(!off, t.widgetCoach)}>
        {MOMENT_GROUPS.map((group) => (
          <div key={group.key} className="prefs-moment-group" data-group={group.key}>
            <div className="prefs-moment-group-head">
              <span className="prefs-row-label">{group.title}</span>
              <span className="prefs-row-hint">{group.hint}</span>
            </div>
            {momentsOf(group.key).map((moment) => {
              const sw = switchOf(moment, c, off);
              const caption = gateCaption(moment.gate);
              const quiet = !sw || sw.disabled || !sw.checked;
              return (
                <div key={moment.key} className={`prefs-moment${quiet ? ' is-quiet' : ''}`} data-moment={moment.key} data-tone={moment.tone}>
                  <Icon name={moment.icon} size={17} className="prefs-moment-icon" />
                  <div className="prefs-row-text">
                    <div className="prefs-row-label">
                      {moment.title}
                      {moment.group === 'coming' && <span className="prefs-chip">{moment.tag ?? 'Soon'}</span>}
                    </div>
                    {lines[moment.key as keyof typeof lines] && <div className="prefs-moment-line">{lines[moment.key as keyof typeof lines]}</div>}
                    {caption && <div className="prefs-row-hint">{caption}</div>}
                  </div>
                  <div className="prefs-row-control">
                    {canTryInSettings(moment) && (
                      <button
                        type="button"
                        className="prefs-button"
                        aria-label={`Try ${moment.title}`}
                        title={tryTitle}
                        aria-busy={trying === moment.key || undefined}
                        disabled={off || !prefs.enabled || (trying !== null && trying !== moment.key)}
                        onClick={() => void runTry(moment.key)}
                      >
                        Try it
                      </button>
                    )}
                    {sw && <Switch label={moment.title} checked={sw.checked} onChange={sw.toggle} disabled={sw.disabled} />}
                  </div>
                </div>
              );
            })}
          </div>
        ))}
      </Section>
      <Section id="looks" title="How it looks" caption="Every state at full size, on your projects.">
        <WidgetPreviews context={look} className="prefs-stills" />
      </Section>
      <Section id="guard-rails" title="Guard rails">
        <ul className="prefs-guard-rails">
          {GUARD_RAILS.map(([icon, text]) => (
            <li key={icon}>
              <Icon name={icon} size={16} />
              <span>{text}</span>
            </li>
          ))}
        </ul>
      </Section>
    </>
  );
}
