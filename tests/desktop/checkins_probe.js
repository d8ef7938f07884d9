// The check-in case's page script, after widget_cards_probe.js. In main: once on the tracking
// screen, turns check-ins on every 5 minutes and the widget's chime on (then loads the page again
// so the context reads them), and reports what the chime did: "chime context <state>" when the
// player makes its audio context, "chime resume <state>" after each resume, "chime played <state>"
// when a tone's oscillator starts, the player's own "[WIDGET_CHIME] …" lines, and "chime error …"
// for an audio call that throws.
(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'main') return;
  const { invoke } = zendaroProbeBridge(z);
  const log = (line) => invoke('append_widget_log', { line: `[probe ${z.label}] ${line}` });

  const watched = (what, call) => {
    try {
      return call();
    } catch (error) {
      log(`chime error ${what}: ${error}`);
      throw error;
    }
  };
  const Native = window.AudioContext;
  if (Native) {
    // A plain function: the player calls `new AudioContext()` and gets the watched context back.
    window.AudioContext = function WatchedAudioContext(...args) {
      const context = watched('new AudioContext', () => new Native(...args));
      log(`chime context ${context.state}`);
      const resume = context.resume.bind(context);
      context.resume = () => resume().then(
        () => log(`chime resume ${context.state}`),
        (error) => log(`chime error resume: ${error}`),
      );
      const createOscillator = context.createOscillator.bind(context);
      context.createOscillator = () => {
        const oscillator = watched('createOscillator', createOscillator);
        const start = oscillator.start.bind(oscillator);
        oscillator.start = (...at) => {
          watched('start', () => start(...at));
          log(`chime played ${context.state}`);
        };
        return oscillator;
      };
      return context;
    };
  } else {
    log('chime no AudioContext');
  }
  const pass = console.log.bind(console);
  console.log = (...parts) => {
    if (typeof parts[0] === 'string' && parts[0].startsWith('[WIDGET_CHIME]')) log(`chime ${parts[0]}`);
    pass(...parts);
  };

  const ready = setInterval(() => {
    const root = document.querySelector('.startup-root[data-gate="resolved"]');
    if (root?.getAttribute('data-screen') !== 'tracking') return;
    clearInterval(ready);
    invoke('get_current_user', {}).then(async (r) => {
      const user = r.ok && r.value;
      if (!user) return;
      const prefs = JSON.parse(localStorage.getItem('zendaro:widget-prefs') || '{}');
      if (user.project_check_in_enabled && user.project_check_in_interval_minutes === 5 && user.play_sounds !== false && prefs.chime === true) {
        log('check-ins every 5, chime on');
        return;
      }
      localStorage.setItem('zendaro:widget-prefs', JSON.stringify({ ...prefs, chime: true }));
      await invoke('update_user', { id: user.id, request: { project_check_in_enabled: true, project_check_in_interval_minutes: 5, play_sounds: true } });
      location.reload();
    });
  }, 200);
})();
