// A desktop app has no browser context menu, except where text is edited.
export function suppressContextMenu(doc: Document = document): () => void {
  const onMenu = (event: MouseEvent) => {
    const target = event.target as HTMLElement | null;
    if (target && (target.closest?.('input, textarea') || target.isContentEditable)) return;
    event.preventDefault();
  };
  doc.addEventListener('contextmenu', onMenu);
  return () => doc.removeEventListener('contextmenu', onMenu);
}
