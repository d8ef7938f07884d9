// The popup's few line icons, drawn as the shared Icon draws them, without the shared table of
// every screen's icons: the popup is the main window's first paint.
import type { SVGProps } from 'react';
import { Check, ChevronDown, Coffee, LayoutDashboard, Minus, Play, Plus, Settings2, X, type LucideIcon } from 'lucide-react';

export const POPUP_ICONS = {
  'check': Check,
  'chevron-down': ChevronDown,
  'coffee': Coffee,
  'layout-dashboard': LayoutDashboard,
  'minus': Minus,
  'play': Play,
  'plus': Plus,
  'settings': Settings2,
  'x': X,
} as const satisfies Record<string, LucideIcon>;

export type PopupIconName = keyof typeof POPUP_ICONS;

export interface PopupIconProps extends Omit<SVGProps<SVGSVGElement>, 'name' | 'ref'> {
  name: PopupIconName;
  size?: number;
}

export function PopupIcon({ name, size = 20, strokeWidth = 1.8, ...rest }: PopupIconProps) {
  const Drawing = POPUP_ICONS[name];
  return (
    <Drawing
      {...rest}
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeLinecap="round"
      strokeLinejoin="round"
      focusable="false"
      aria-hidden
      strokeWidth={strokeWidth}
      absoluteStrokeWidth={false}
    />
  );
}
