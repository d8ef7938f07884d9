// A thin horizontal bar filled to a share.
import './charts.css';

export function MeterBar({ share, color }: { share: number; color?: string }) {
  const value = Number.isFinite(share) ? Math.min(1, Math.max(0, share)) : 0;
  return (
    <span className="an-meter" aria-hidden="true">
      <span className="an-meter-fill" style={{ width: `${value * 100}%`, background: color }} />
    </span>
  );
}
