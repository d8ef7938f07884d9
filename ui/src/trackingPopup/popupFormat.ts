// How the popup writes durations: "1h 5m", "45m", with "07s" added where seconds show, and the
// focus countdown as a clock.

const whole = (seconds: number) => (Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0);
const pad2 = (n: number) => String(n).padStart(2, '0');

export function formatDuration(seconds: number, withSeconds = false): string {
  const s = whole(seconds);
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const text = h > 0 ? `${h}h ${m}m` : `${m}m`;
  return withSeconds ? `${text} ${pad2(s % 60)}s` : text;
}

/** H:MM:SS, or MM:SS under an hour; "--:--" without a countdown. */
export function formatCountdown(seconds: number | null): string {
  if (seconds === null || !Number.isFinite(seconds)) return '--:--';
  const s = whole(seconds);
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  return h > 0 ? `${h}:${pad2(m)}:${pad2(s % 60)}` : `${pad2(m)}:${pad2(s % 60)}`;
}

/** Whole minutes as the capsules and presets show them (the testing template's 0.5 stays 0.5). */
export function minutesText(minutes: number | null): string {
  if (minutes === null || !Number.isFinite(minutes)) return '--';
  return String(Math.round(minutes * 100) / 100);
}
