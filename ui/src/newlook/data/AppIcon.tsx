// An app's picture: its cached icon file, else the known app's logo, else a letter tile.
import { useState, type CSSProperties } from 'react';
import { toWebviewAddress } from '../../platform';
import { appDisplayName, canonicalAppId } from '../../services/timeline/apps';
import { appLogo } from './appLogos';
import './appIcon.css';
import { useIconsDir } from './dataHooks';

// An address that failed once is not asked for again while the window lives.
const failedAddresses = new Set<string>();

export function iconFileAddress(iconsDir: string | null | undefined, iconKey: string | null | undefined): string | null {
  if (!iconsDir || !iconKey) return null;
  return toWebviewAddress(`${iconsDir.replace(/\\/g, '/')}/${iconKey}.png`);
}

export interface AppIconProps {
  name: string;
  label?: string;
  iconKey?: string | null;
  /** Omitted: the cached icons folder. */
  iconsDir?: string | null;
  size?: number;
  className?: string;
}

export function AppIcon({ name, label, iconKey, iconsDir, size = 30, className }: AppIconProps) {
  const cachedDir = useIconsDir(iconsDir === undefined);
  const [, setFailures] = useState(0);
  const id = canonicalAppId(name);
  const text = label?.trim() || (String(name ?? '').trim() ? appDisplayName(id, name) : '');
  const classes = (extra?: string) => ['app-icon', extra, className].filter(Boolean).join(' ');
  const candidates = [iconFileAddress(iconsDir === undefined ? cachedDir : iconsDir, iconKey), appLogo(id)];
  const src = candidates.find((address): address is string => Boolean(address) && !failedAddresses.has(address!));
  if (src) {
    return (
      <img
        className={classes()}
        src={src}
        width={size}
        height={size}
        alt={text}
        draggable={false}
        onError={() => {
          failedAddresses.add(src);
          setFailures((n) => n + 1);
        }}
      />
    );
  }
  const letter = [...text][0]?.toUpperCase() ?? '?';
  return (
    <span role="img" aria-label={text || '?'} className={classes('app-icon-letter')} style={{ '--app-icon-size': `${size}px` } as CSSProperties}>
      {letter}
    </span>
  );
}
