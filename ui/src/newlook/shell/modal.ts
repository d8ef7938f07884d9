// Modal dialog helpers shared by the palette, the drawer and the Settings slot.

export function openModals(doc: Document = document): HTMLDialogElement[] {
  return [...doc.querySelectorAll('dialog')].filter((d) => {
    if (!d.open) return false;
    if (d.hasAttribute('data-modal')) return true;
    try {
      return d.matches(':modal');
    } catch {
      return true;
    }
  });
}

export function topModal(doc: Document = document): HTMLDialogElement | null {
  const list = openModals(doc);
  return list.length ? list[list.length - 1] : null;
}

export function showModal(dialog: HTMLDialogElement | null): void {
  if (!dialog || dialog.open) return;
  if (typeof dialog.showModal === 'function') {
    try {
      dialog.showModal();
      return;
    } catch {
      // Not in a document yet; fall through to the open attribute.
    }
  }
  // Without showModal (older engines, test DOMs) the dialog still counts as the modal on top.
  dialog.setAttribute('data-modal', '');
  dialog.setAttribute('open', '');
}

export function closeModal(dialog: HTMLDialogElement | null): void {
  if (!dialog || !dialog.open) return;
  dialog.removeAttribute('data-modal');
  if (typeof dialog.close === 'function') dialog.close();
  else dialog.removeAttribute('open');
}

/** Gives focus back unless it now lies inside another open dialog. */
export function returnFocus(to: Element | null): void {
  const active = document.activeElement;
  if (active && active !== document.body && active.closest('dialog[open]')) return;
  if (to instanceof HTMLElement && to.isConnected) to.focus();
}
