// Brand and app marks for the journey's choices, drawn as neutral monogram tiles (initials on a
// tinted plate) from one colour table: the app ships no third-party artwork.

interface Mark {
  initials: string;
  color: string;
}

export const BRAND_MARKS: Readonly<Record<string, Mark>> = {
  asana: { initials: 'As', color: '#E8645A' },
  clickup: { initials: 'Cu', color: '#7B68EE' },
  clockify: { initials: 'Cl', color: '#03A9F4' },
  google: { initials: 'G', color: '#4285F4' },
  googlesheets: { initials: 'Sh', color: '#0F9D58' },
  harvest: { initials: 'H', color: '#F36C00' },
  hubstaff: { initials: 'Hs', color: '#2B2B2B' },
  instagram: { initials: 'Ig', color: '#D6336C' },
  jira: { initials: 'J', color: '#2684FF' },
  linear: { initials: 'Li', color: '#5E6AD2' },
  linkedin: { initials: 'in', color: '#0A66C2' },
  monday: { initials: 'Mo', color: '#FF3D57' },
  producthunt: { initials: 'P', color: '#DA552F' },
  reddit: { initials: 'R', color: '#FF4500' },
  rescuetime: { initials: 'Rt', color: '#1F2937' },
  rize: { initials: 'Rz', color: '#111827' },
  tiktok: { initials: 'Tt', color: '#111111' },
  timedoctor: { initials: 'Td', color: '#3DB26A' },
  todoist: { initials: 'Td', color: '#E44332' },
  toggltrack: { initials: 'T', color: '#E57CD8' },
  trello: { initials: 'Tr', color: '#0079BF' },
  x: { initials: 'X', color: '#000000' },
  youtube: { initials: 'Yt', color: '#FF0000' },
};

export const APP_MARKS: Readonly<Record<string, Mark>> = {
  chrome: { initials: 'Ch', color: '#1A73E8' },
  figma: { initials: 'F', color: '#A259FF' },
  notion: { initials: 'N', color: '#191919' },
  slack: { initials: 'Sl', color: '#4A154B' },
  vscode: { initials: 'VS', color: '#007ACC' },
};

/** Marks whose ink is near black: a light-theme and a dark-theme image, the theme shows one. */
export const LIGHT_VARIANT_IDS: ReadonlySet<string> = new Set(['x', 'tiktok', 'rescuetime', 'rize', 'hubstaff']);
/** Marks that sit on a plate of their own. */
export const PLATED_IDS: ReadonlySet<string> = new Set(['jira', 'linkedin', 'trello', 'notion']);

const own = (table: Readonly<Record<string, Mark>>, id: string) => Object.prototype.hasOwnProperty.call(table, id);

export function markOf(id: string): Mark | null {
  if (own(BRAND_MARKS, id)) return BRAND_MARKS[id];
  if (own(APP_MARKS, id)) return APP_MARKS[id];
  return null;
}

export const hasBrandLogo = (id: string): boolean => markOf(id) !== null;

function Monogram({ mark, size, variant }: { mark: Mark; size: number; variant?: 'light' | 'dark' }) {
  const ink = variant === 'dark' ? '#F5F5F5' : mark.color;
  return (
    <span
      className={['ob-brand__mono', variant ? `is-${variant}-theme` : ''].filter(Boolean).join(' ')}
      style={{ color: ink, background: `color-mix(in srgb, ${ink} 16%, transparent)`, fontSize: Math.round(size * 0.42) }}
    >
      {mark.initials}
    </span>
  );
}

export function BrandLogo({ id, size = 22, className }: { id: string; size?: number; className?: string }) {
  const mark = markOf(id);
  if (!mark) return null;
  const plated = PLATED_IDS.has(id);
  return (
    <span
      className={['ob-brand', plated ? 'has-plate' : '', className ?? ''].filter(Boolean).join(' ')}
      style={{ width: size, height: size }}
      data-brand={id}
      aria-hidden="true"
    >
      {LIGHT_VARIANT_IDS.has(id) ? (
        <>
          <Monogram mark={mark} size={size} variant="light" />
          <Monogram mark={mark} size={size} variant="dark" />
        </>
      ) : (
        <Monogram mark={mark} size={size} />
      )}
    </span>
  );
}
