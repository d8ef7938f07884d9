// `data-input` on the document: "keyboard" after a real key press, "pointer" after any press.
const NOT_TYPING = new Set([
  'Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'Super', 'Hyper', 'CapsLock', 'Fn', 'FnLock',
  'NumLock', 'ScrollLock', 'Symbol', 'SymbolLock',
]);

export function startInputModality(doc: Document = document): () => void {
  const root = doc.documentElement;
  root.dataset.input = 'pointer';
  const onPointer = () => {
    root.dataset.input = 'pointer';
  };
  const onKey = (event: KeyboardEvent) => {
    if (!event.key || NOT_TYPING.has(event.key) || event.metaKey || event.ctrlKey) return;
    root.dataset.input = 'keyboard';
  };
  doc.addEventListener('pointerdown', onPointer, true);
  doc.addEventListener('keydown', onKey, true);
  return () => {
    doc.removeEventListener('pointerdown', onPointer, true);
    doc.removeEventListener('keydown', onKey, true);
  };
}
