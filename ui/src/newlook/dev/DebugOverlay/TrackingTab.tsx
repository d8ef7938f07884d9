// The overlay's "Tracking" tab: the session's state, break controls, the candle lab, the stage
// override, the requested screen and the manual timer adjustments, all on this window's providers.
import { useEffect, useState } from 'react';
import { createWindow, emitTo, getWindow, isDesktopHost } from '../../../platform';
import { onboardingScreens } from '../../../onboarding/screens';
import { useDebugControls } from '../../../services/debug/DebugProvider';
import { useTimeTracking } from '../../../services/tracking/TimeTrackingProvider';
import { inputNumber, stageText, stepStage } from './overlayModel';

const DASHBOARD = 'dashboard';

export function candleLabAddress(href: string): string {
  const url = new URL(href);
  url.searchParams.set('view', 'dashboard');
  url.searchParams.set('page', 'candle-lab');
  return url.toString();
}

export async function openCandleLab(): Promise<void> {
  const address = candleLabAddress(window.location.href);
  if (!isDesktopHost()) {
    window.open(address, '_blank');
    return;
  }
  const existing = await getWindow(DASHBOARD).catch(() => null);
  if (existing) {
    // This page is usually that window itself: the event goes through the shell's route parser.
    await emitTo(DASHBOARD, 'dashboard:navigate', 'candle-lab').catch(() => undefined);
    await existing.show().catch(() => undefined);
    await existing.setFocus().catch(() => undefined);
    return;
  }
  try {
    await createWindow(DASHBOARD, {
      url: address,
      title: 'Zendaro Dashboard',
      width: 1280,
      height: 820,
      resizable: true,
      center: true,
      visible: true,
      focus: true,
    });
  } catch (error) {
    console.error('[DEBUG_OVERLAY] Failed to open candle lab window', error);
  }
}

function statusLine(t: ReturnType<typeof useTimeTracking>, onBreak: boolean): string {
  if (!t.isTracking) return 'Not tracking';
  const idle = Math.max(0, Math.floor(t.idleCountdown));
  return `Status: ${t.activityStatus} · Idle in: ${Math.floor(idle / 60)}m ${idle % 60}s · ${onBreak ? '☕ ON BREAK' : '💼 WORKING'}`;
}

export function TrackingTab() {
  const tracking = useTimeTracking();
  const debug = useDebugControls();
  const [goal, setGoal] = useState(String(tracking.dailyGoalHours));
  const [idle, setIdle] = useState(String(tracking.idleThresholdSeconds));
  const [manual, setManual] = useState({ productive: '0', idle: '0', break: '0' });
  useEffect(() => setGoal(String(tracking.dailyGoalHours)), [tracking.dailyGoalHours]);
  useEffect(() => setIdle(String(tracking.idleThresholdSeconds)), [tracking.idleThresholdSeconds]);

  const breakEntry = tracking.currentEntry?.entry_type === 'break';
  const onBreak = breakEntry || tracking.templateBreakActive;

  const startBreakFromWork = async () => {
    await tracking.stopTracking();
    await tracking.startBreak();
  };
  const resumeWork = async () => {
    if (!breakEntry) {
      tracking.setTemplateBreakActive(false);
      return;
    }
    await tracking.stopTracking();
    await tracking.startTracking();
  };
  const manualField = (key: keyof typeof manual, label: string) => (
    <label className="dev-field dbo-field">
      <span>{label}</span>
      <input type="number" min={0} step={1} value={manual[key]} onChange={(e) => setManual((m) => ({ ...m, [key]: e.target.value }))} />
    </label>
  );

  return (
    <div className="dbo-tab" data-tab="tracking">
      <p className="dbo-status" aria-label="Tracking status">
        {statusLine(tracking, onBreak)}
      </p>

      <section className="dbo-section" aria-label="Break Controls">
        <h4>Break Controls</h4>
        <div className="dev-actions">
          {tracking.isTracking && !onBreak && (
            <button type="button" className="dev-button" onClick={() => void startBreakFromWork()}>
              ☕ Start Break
            </button>
          )}
          {tracking.isTracking && onBreak && (
            <button type="button" className="dev-button" onClick={() => void resumeWork()}>
              💼 Resume Work
            </button>
          )}
          {!tracking.isTracking && (
            <>
              <button type="button" className="dev-button" onClick={() => void tracking.startTracking()}>
                ▶️ Start Work
              </button>
              <button type="button" className="dev-button" onClick={() => void tracking.startBreak()}>
                ☕ Start Break
              </button>
            </>
          )}
        </div>
      </section>

      <section className="dbo-section" aria-label="Zendaro lab">
        <h4>Zendaro lab</h4>
        <button type="button" className="dev-button" onClick={() => void openCandleLab()}>
          Open Zendaro Lab
        </button>
      </section>

      <section className="dbo-section" aria-label="Candle stage">
        <h4>Zuzive stage</h4>
        <div className="dev-actions">
          <output aria-label="Stage">Stage: {stageText(debug.candleStageOverride)}</output>
          <button type="button" className="dev-button" onClick={() => debug.setCandleStageOverride(stepStage(debug.candleStageOverride, -1))}>
            Prev
          </button>
          <button type="button" className="dev-button" onClick={() => debug.setCandleStageOverride(stepStage(debug.candleStageOverride, 1))}>
            Next
          </button>
          <button type="button" className="dev-button" onClick={() => debug.setCandleStageOverride(null)}>
            Auto
          </button>
        </div>
        <p className="dev-notice">Only this window's candle drawings follow the override.</p>
      </section>

      <section className="dbo-section" aria-label="Go to screen">
        <h4>Go to screen</h4>
        <label className="dev-field">
          <span>Screen</span>
          <select value={debug.requestedScreen ?? ''} onChange={(e) => debug.setRequestedScreen(e.target.value || null)}>
            <option value="">—</option>
            {onboardingScreens.map((screen) => (
              <option key={screen.id} value={screen.id}>
                {screen.label}
              </option>
            ))}
          </select>
        </label>
        <p className="dev-notice">Sets this window's requested screen. The journey runs in the main window, so the choice moves no journey.</p>
      </section>

      <section className="dbo-section" aria-label="Adjust timers">
        <h4>Adjust timers</h4>
        <div className="dev-actions">
          <label className="dev-field dbo-field">
            <span>Goal (h)</span>
            <input type="number" min={0} step={0.5} value={goal} onChange={(e) => setGoal(e.target.value)} />
          </label>
          <button type="button" className="dev-button" onClick={() => tracking.setDailyGoalHours(inputNumber(goal))}>
            Set
          </button>
          <label className="dev-field dbo-field">
            <span>Idle (s)</span>
            <input type="number" min={5} step={5} value={idle} onChange={(e) => setIdle(e.target.value)} />
          </label>
          <button type="button" className="dev-button" onClick={() => tracking.setIdleThreshold(inputNumber(idle))}>
            Set
          </button>
        </div>
        <div className="dev-actions">
          {manualField('productive', '+Prod (m)')}
          {manualField('idle', '+Idle (m)')}
          {manualField('break', '+Break (m)')}
          <button
            type="button"
            className="dev-button"
            onClick={() =>
              tracking.addManualTime({
                productive: inputNumber(manual.productive) * 60,
                idle: inputNumber(manual.idle) * 60,
                break: inputNumber(manual.break) * 60,
              })
            }
          >
            Add time
          </button>
          <button
            type="button"
            className="dev-button"
            onClick={() => {
              setManual({ productive: '0', idle: '0', break: '0' });
              tracking.resetManualAdjustments();
            }}
          >
            Reset manual
          </button>
        </div>
      </section>
    </div>
  );
}
