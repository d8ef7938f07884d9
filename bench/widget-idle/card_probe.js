// The card state's page script in main: every 10 s it hands the widget an away card with buttons
// and a ten-minute lifetime, as main's channel does; the first one shown stays (the others are
// dropped as busy), so a card shows with its lifetime bar moving for the whole span.
(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'main') return;
  const { send } = zendaroProbeBridge(z);
  let n = 0;
  setInterval(() => {
    n += 1;
    void send({
      kind: 'emit',
      event: 'widget:message',
      target: 'mini',
      payload: {
        id: `bench-card-${n}`,
        priority: 'idle-return',
        moment: 'idle-return-offer',
        text: 'Away 6m. Keep it or drop it?',
        actions: [{ id: 'idle-keep', label: 'Keep' }, { id: 'idle-discard', label: 'Discard' }],
        ttlMs: 600000,
        deadlineAt: Date.now() + 5000,
      },
    });
  }, 10000);
})();
