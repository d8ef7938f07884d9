// The card state's page script in main: every 10 s it hands the widget an away card with buttons
// and a ten-minute lifetime, as main's channel does; the first one shown stays (the others are
// dropped as busy), so a card shows with its lifetime bar moving for the whole span. In the widget
// it says "card shown" once the card is there.
(() => {
  const z = window.__ZENDARO__;
  if (!z || (z.label !== 'main' && z.label !== 'mini')) return;
  const { send, invoke } = zendaroProbeBridge(z);
  if (z.label === 'mini') {
    const seen = setInterval(() => {
      if (!document.querySelector('.widget-message .widget-message__life')) return;
      clearInterval(seen);
      invoke('append_widget_log', { line: '[probe mini] card shown' });
    }, 500);
    return;
  }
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
