// The two ways the board writes a week's minutes: short on screen, long for screen readers.

const wholeMinutes = (minutes: number): number => {
  const rounded = Math.round(Number.isFinite(minutes) ? minutes : 0);
  return rounded > 0 ? rounded : 0;
};

export function formatLeaderboardMinutes(minutes: number): string {
  const whole = wholeMinutes(minutes);
  if (whole < 60) return `${whole}m`;
  const rest = whole % 60;
  return `${Math.floor(whole / 60)}h ${String(rest).padStart(2, '0')}m`;
}

export function describeLeaderboardMinutes(minutes: number): string {
  const whole = wholeMinutes(minutes);
  const hours = Math.floor(whole / 60);
  const rest = whole % 60;
  const hourPart = hours > 0 ? `${hours} ${hours === 1 ? 'hour' : 'hours'}` : '';
  const minutePart = rest > 0 || hours === 0 ? `${rest} ${rest === 1 ? 'minute' : 'minutes'}` : '';
  return [hourPart, minutePart].filter(Boolean).join(' ');
}
