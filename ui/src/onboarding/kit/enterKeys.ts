// When Enter on a journey screen means "continue": only a plain press from somewhere that has no
// Enter of its own (a text field yes; a button, link, list, slider or the embedded popup no).

export interface EnterKeyLike {
  key: string;
  repeat?: boolean;
  isComposing?: boolean;
  shiftKey?: boolean;
  ctrlKey?: boolean;
  altKey?: boolean;
  metaKey?: boolean;
  defaultPrevented?: boolean;
  target: EventTarget | null;
}

const OWN_ENTER_TAGS = new Set(['BUTTON', 'A', 'TEXTAREA', 'SELECT', 'SUMMARY', 'OPTION']);
const OWN_ENTER_INPUT_TYPES = new Set(['button', 'submit', 'reset', 'file', 'color', 'image']);
const OWN_ENTER_ROLES = new Set([
  'button', 'link', 'checkbox', 'radio', 'switch', 'option', 'menuitem', 'menuitemradio', 'menuitemcheckbox',
  'tab', 'combobox', 'listbox', 'slider', 'spinbutton', 'textbox',
]);
/** The tracking popup embedded in a lesson keeps its own keys. */
export const EMBEDDED_POPUP_SELECTOR = '.tpv2.is-embedded, [data-embedded-popup]';

function hasOwnEnter(element: Element): boolean {
  if (element.closest(EMBEDDED_POPUP_SELECTOR)) return true;
  if (element.closest('[contenteditable]:not([contenteditable="false"])')) return true;
  for (let node: Element | null = element; node; node = node.parentElement) {
    if (OWN_ENTER_TAGS.has(node.tagName)) return true;
    if (node.tagName === 'INPUT' && OWN_ENTER_INPUT_TYPES.has((node as HTMLInputElement).type)) return true;
    const role = node.getAttribute('role');
    if (role && OWN_ENTER_ROLES.has(role)) return true;
  }
  return false;
}

export function shouldContinueOnEnter(event: EnterKeyLike): boolean {
  if (event.key !== 'Enter' || event.defaultPrevented) return false;
  if (event.repeat || event.isComposing) return false;
  if (event.shiftKey || event.ctrlKey || event.altKey || event.metaKey) return false;
  const target = event.target;
  if (target && typeof (target as Element).closest === 'function' && hasOwnEnter(target as Element)) return false;
  return true;
}
