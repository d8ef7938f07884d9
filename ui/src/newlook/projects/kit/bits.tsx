// Small pieces the projects pages share: the switch, the status chip, the client monogram and
// the stack of a row's first apps.
import { AppIcon } from '../../data/AppIcon';
import type { AppTotal } from '../../data/rangeAggregates';

export function ToggleSwitch({ label, checked, onChange, disabled }: { label: string; checked: boolean; onChange: (next: boolean) => void; disabled?: boolean }) {
  return (
    <button type="button" role="switch" className="pp-switch" aria-checked={checked} aria-label={label} disabled={disabled} onClick={() => onChange(!checked)}>
      <span className="pp-switch-thumb" />
    </button>
  );
}

export function StateChip({ status }: { status: 'Active' | 'Archived' }) {
  return status === 'Archived' ? (
    <span className="pp-chip is-archived">Archived</span>
  ) : (
    <span className="pp-chip is-active">
      <span className="pp-chip-dot" aria-hidden="true" />
      Active
    </span>
  );
}

export function ClientMonogram({ initials, large = false }: { initials: string | null | undefined; large?: boolean }) {
  return (
    <span className={large ? 'pp-monogram is-large' : 'pp-monogram'} aria-hidden="true">
      {initials || '—'}
    </span>
  );
}

export function AppStack({ apps, iconsDir }: { apps: readonly AppTotal[]; iconsDir?: string | null }) {
  if (apps.length === 0) return <span className="pp-muted">—</span>;
  return (
    <span className="pp-app-stack" aria-label={apps.slice(0, 3).map((app) => app.name).join(', ')}>
      {apps.slice(0, 3).map((app) => (
        <AppIcon key={app.id} name={app.name} iconKey={app.iconKey ?? null} iconsDir={iconsDir} size={24} />
      ))}
    </span>
  );
}
