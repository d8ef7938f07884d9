// What the widget promises never to do, as the Settings tab and the widget page state it.

export const GUARD_RAILS: ReadonlyArray<[string, string]> = [
  ['shield-check', 'At rest the widget never takes a click or the keyboard. Only a card with buttons does, and it lets go when answered.'],
  ['layers', 'Always on top, never over a fullscreen video. “Show widget” in the tray brings it back.'],
  ['monitor', 'Follows the screen you work on, not the mouse. A sideways swipe on the candle moves it to the other corner.'],
  ['message-circle', 'One card at a time. A more urgent one replaces a quieter one; the rest never pile up.'],
  ['bell', 'A question left unanswered goes to your notifications, never a list of messages.'],
];

/** The widget page's lines: the same, with the screen line said shorter. */
export const PAGE_GUARD_RAILS: ReadonlyArray<[string, string]> = GUARD_RAILS.map(([icon, text]) =>
  icon === 'monitor' ? [icon, 'Follows the screen you work on, not the mouse.'] : [icon, text],
);
