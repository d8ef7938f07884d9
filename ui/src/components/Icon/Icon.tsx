import type { SVGProps } from 'react';
import { ICONS, ICON_ALIASES, type IconName } from './icons';

export interface IconProps extends Omit<SVGProps<SVGSVGElement>, 'name' | 'ref'> {
  name: IconName | keyof typeof ICON_ALIASES | string;
  size?: number;
  strokeWidth?: number;
}

export function resolveIconName(name: string): IconName | null {
  if (name in ICONS) return name as IconName;
  return ICON_ALIASES[name] ?? null;
}

export function Icon({ name, size = 20, width, height, strokeWidth = 1.8, ...rest }: IconProps) {
  const w = width ?? size;
  const h = height ?? width ?? size;
  const labelled = Boolean(rest['aria-label'] || rest['aria-labelledby']);
  const common = {
    width: w,
    height: h,
    viewBox: '0 0 24 24',
    fill: 'none',
    stroke: 'currentColor',
    strokeLinecap: 'round' as const,
    strokeLinejoin: 'round' as const,
    focusable: 'false' as const,
    'aria-hidden': labelled ? undefined : true,
    role: labelled ? 'img' : undefined,
  };
  const resolved = resolveIconName(name);
  if (!resolved) {
    const { className, ...others } = rest;
    return <svg {...others} {...common} className={['nl-icon-missing', className].filter(Boolean).join(' ')} />;
  }
  const Drawing = ICONS[resolved];
  return <Drawing {...rest} {...common} strokeWidth={strokeWidth} absoluteStrokeWidth={false} />;
}
