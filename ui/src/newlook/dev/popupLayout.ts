// The tracking popup's geometry record the layout editor keeps: its defaults, the editor's rows,
// normalising, the custom properties it becomes and where it is stored. Nothing else reads it.

export const POPUP_LAYOUT_KEY = 'candle:tracking-popup:layout:v2';
export const LAYOUT_UPDATE_EVENT = 'tracking:layout-update';

export interface PopupLayout {
  width: number;
  minHeight: number;
  radius: number;
  paddingTop: number;
  paddingX: number;
  paddingBottom: number;
  titlebarHeight: number;
  titlebarTopOffset: number;
  titlebarRadius: number;
  titlebarPaddingLeft: number;
  titlebarPaddingRight: number;
  titlebarPaddingY: number;
  titlebarContentOffsetX: number;
  titlebarContentOffsetY: number;
  titlebarGroupGap: number;
  titlebarLeftGap: number;
  titlebarActionsGap: number;
  titlebarLeftOffsetX: number;
  titlebarLeftOffsetY: number;
  titlebarActionsOffsetX: number;
  titlebarActionsOffsetY: number;
  titlebarIconSize: number;
  titlebarBtnWidth: number;
  titlebarBtnHeight: number;
  titlebarBtnIcon: number;
  titlebarBtnRadius: number;
  topLeftWidth: number;
  topBarGap: number;
  topButtonsGap: number;
  topIconBtnRadius: number;
  candleScale: number;
  candleOffsetY: number;
  candleHitSize: number;
  debug: boolean;
}

export type LayoutNumberField = Exclude<keyof PopupLayout, 'debug'>;

export interface LayoutRow {
  field: LayoutNumberField;
  label: string;
  min: number;
  max: number;
  step: number;
  property: string;
  fallback: number;
  /** The candle's scale is a factor: shown with "x", applied without a unit. */
  factor?: boolean;
}

export interface LayoutGroup {
  title: string;
  rows: LayoutRow[];
}

const row = (field: LayoutNumberField, label: string, fallback: number, min: number, max: number, step: number, property: string, factor = false): LayoutRow => ({
  field,
  label,
  fallback,
  min,
  max,
  step,
  property,
  ...(factor ? { factor } : {}),
});

// The defaults stand even where they lie outside their row's range (title-bar radius 31, button
// width 30, top buttons gap 0): they are the popup's own figures, the ranges only the editor's.
export const LAYOUT_GROUPS: LayoutGroup[] = [
  {
    title: 'Window',
    rows: [
      row('width', 'Width', 372, 320, 480, 2, '--tracking-popup-width'),
      row('minHeight', 'Min height', 714, 600, 900, 2, '--tracking-popup-min-height'),
      row('radius', 'Corner radius', 31, 12, 36, 1, '--tracking-popup-radius'),
    ],
  },
  {
    title: 'Padding',
    rows: [
      row('paddingTop', 'Top padding', 18, 0, 40, 1, '--tracking-popup-padding-top'),
      row('paddingX', 'Side padding', 25, 20, 64, 1, '--tracking-popup-padding-x'),
      row('paddingBottom', 'Bottom padding', 26, 12, 60, 1, '--tracking-popup-padding-bottom'),
    ],
  },
  {
    title: 'Title bar',
    rows: [
      row('titlebarHeight', 'Titlebar height', 54, 50, 90, 1, '--tracking-titlebar-height'),
      row('titlebarTopOffset', 'Titlebar top offset', 0, 0, 20, 1, '--tracking-titlebar-top-offset'),
      row('titlebarRadius', 'Titlebar radius', 31, 8, 30, 1, '--tracking-titlebar-radius'),
      row('titlebarPaddingLeft', 'Titlebar padding left', 25, 20, 64, 1, '--tracking-titlebar-padding-left'),
      row('titlebarPaddingRight', 'Titlebar padding right', 25, 20, 64, 1, '--tracking-titlebar-padding-right'),
      row('titlebarPaddingY', 'Titlebar padding vertical', 9, 6, 20, 1, '--tracking-titlebar-padding-y'),
      row('titlebarContentOffsetX', 'Titlebar content X', 0, -20, 20, 1, '--tracking-titlebar-content-offset-x'),
      row('titlebarContentOffsetY', 'Titlebar content Y', 0, -30, 30, 1, '--tracking-titlebar-content-offset-y'),
      row('titlebarGroupGap', 'Titlebar group gap', 12, 4, 24, 1, '--tracking-titlebar-group-gap'),
      row('titlebarLeftGap', 'Titlebar left gap', 12, 4, 20, 1, '--tracking-titlebar-left-gap'),
      row('titlebarActionsGap', 'Titlebar actions gap', 14, 4, 20, 1, '--tracking-titlebar-actions-gap'),
      row('titlebarLeftOffsetX', 'Titlebar left X', 0, -20, 20, 1, '--tracking-titlebar-left-offset-x'),
      row('titlebarLeftOffsetY', 'Titlebar left Y', 0, -20, 20, 1, '--tracking-titlebar-left-offset-y'),
      row('titlebarActionsOffsetX', 'Titlebar actions X', 0, -20, 20, 1, '--tracking-titlebar-actions-offset-x'),
      row('titlebarActionsOffsetY', 'Titlebar actions Y', 0, -20, 20, 1, '--tracking-titlebar-actions-offset-y'),
      row('titlebarIconSize', 'Titlebar icon size', 18, 12, 28, 1, '--tracking-titlebar-icon-size'),
      row('titlebarBtnWidth', 'Button width', 30, 32, 76, 1, '--tracking-titlebar-btn-width'),
      row('titlebarBtnHeight', 'Button height', 30, 24, 52, 1, '--tracking-titlebar-btn-height'),
      row('titlebarBtnIcon', 'Button icon size', 12, 12, 26, 1, '--tracking-titlebar-btn-icon'),
      row('titlebarBtnRadius', 'Button radius', 15, 0, 32, 1, '--tracking-titlebar-btn-radius'),
    ],
  },
  {
    title: 'Top row + candle',
    rows: [
      row('topLeftWidth', 'Project selector width', 248, 160, 280, 2, '--tracking-top-left-width'),
      row('topBarGap', 'Top bar gap', 18, 4, 20, 1, '--tracking-top-bar-gap'),
      row('topButtonsGap', 'Top buttons gap', 0, 4, 20, 1, '--tracking-top-buttons-gap'),
      row('topIconBtnRadius', 'Top icon radius', 14, 0, 60, 1, '--tracking-top-icon-btn-radius'),
      row('candleScale', 'Zuzive scale', 1, 0.7, 1.3, 0.02, '--tracking-candle-scale', true),
      row('candleOffsetY', 'Zuzive offset Y', 10, -40, 80, 1, '--tracking-candle-offset-y'),
      row('candleHitSize', 'Zuzive click size', 176, 120, 220, 2, '--tracking-candle-hit-size'),
    ],
  },
];

export const LAYOUT_ROWS: LayoutRow[] = LAYOUT_GROUPS.flatMap((group) => group.rows);

export const DEFAULT_POPUP_LAYOUT: PopupLayout = Object.freeze({
  ...(Object.fromEntries(LAYOUT_ROWS.map((r) => [r.field, r.fallback])) as Record<LayoutNumberField, number>),
  debug: false,
}) as PopupLayout;

// Only these two are held to bounds when applied; the other fields apply as stored.
const CLAMPED: Partial<Record<LayoutNumberField, [number, number]>> = {
  titlebarBtnRadius: [0, 32],
  topIconBtnRadius: [0, 60],
};

function finite(value: unknown): number | null {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  return Number.isFinite(n) ? n : null;
}

/** Every number as the number it holds or its default, the two radii within bounds, debug a flag. */
export function normalizePopupLayout(input: unknown): PopupLayout {
  const source = input && typeof input === 'object' ? (input as Record<string, unknown>) : {};
  const out = { ...DEFAULT_POPUP_LAYOUT } as Record<string, number | boolean>;
  for (const r of LAYOUT_ROWS) {
    let value = finite(source[r.field]) ?? r.fallback;
    const bounds = CLAMPED[r.field];
    if (bounds) value = Math.min(bounds[1], Math.max(bounds[0], value));
    out[r.field] = value;
  }
  out.debug = source.debug === undefined ? DEFAULT_POPUP_LAYOUT.debug : Boolean(source.debug);
  return out as unknown as PopupLayout;
}

/** The stored record; nothing stored, unreadable text or no storage gives the defaults. */
export function loadPopupLayout(storage: Pick<Storage, 'getItem'> | null = safeStorage()): PopupLayout {
  try {
    const text = storage?.getItem(POPUP_LAYOUT_KEY);
    if (!text) return { ...DEFAULT_POPUP_LAYOUT };
    return normalizePopupLayout(JSON.parse(text));
  } catch {
    return { ...DEFAULT_POPUP_LAYOUT };
  }
}

/** The record as edited (not normalised), as JSON. A failing storage is ignored. */
export function storePopupLayout(layout: PopupLayout, storage: Pick<Storage, 'setItem'> | null = safeStorage()): void {
  try {
    storage?.setItem(POPUP_LAYOUT_KEY, JSON.stringify(layout));
  } catch {
    // A full or refused storage keeps the live values; the next change tries again.
  }
}

/** The custom properties of a record: numbers in px, the candle's scale without a unit. */
export function layoutProperties(layout: PopupLayout): Record<string, string> {
  const normal = normalizePopupLayout(layout);
  const out: Record<string, string> = {};
  for (const r of LAYOUT_ROWS) out[r.property] = r.factor ? String(normal[r.field]) : `${normal[r.field]}px`;
  return out;
}

export function applyPopupLayout(layout: PopupLayout, target: HTMLElement | null = typeof document !== 'undefined' ? document.body : null): void {
  if (!target) return;
  for (const [property, value] of Object.entries(layoutProperties(layout))) target.style.setProperty(property, value);
}

/**
 * One edit of a row: a finite number sets the field when it differs; anything else (an emptied
 * input, a word) leaves the record as it is.
 */
export function editPopupLayout(layout: PopupLayout, field: LayoutNumberField, input: string | number): PopupLayout {
  const value = typeof input === 'number' ? input : input.trim() === '' ? NaN : Number(input);
  if (!Number.isFinite(value) || layout[field] === value) return layout;
  return { ...layout, [field]: value };
}

/** The value as the row shows it: "372px", "1.02x". */
export function rowValueText(r: LayoutRow, value: number): string {
  const shown = Number.isInteger(value) ? String(value) : String(Number(value.toFixed(2)));
  return `${shown}${r.factor ? 'x' : 'px'}`;
}

function safeStorage(): Storage | null {
  try {
    return typeof window !== 'undefined' ? window.localStorage : null;
  } catch {
    return null;
  }
}
