// Loaded into main by the desktop benchmark's signed-in starts, behind the bridge probe and a line
// naming the start's mode. Once the first journey step or the tracking popup is on the screen (two
// animation frames after it is in the page, so a frame of it has been painted) main reports when,
// and the script files it had fetched by then. A seed start then marks the account onboarded on
// this device when its mode asks for that, so the next start opens on the popup. A "recap" seed
// leaves the journey's saved step at the recap with the practice done, so the next start ("recap"
// measuring mode) opens there: main then reports the recap's mount and its frame's first drawn day.
(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'main') return;
  const { invoke } = zendaroProbeBridge(z, { firstId: 2100000000 });
  const clock = () => performance.timeOrigin + performance.now();
  const log = (line) => invoke('append_widget_log', { line: `[bench] ${line}` });
  const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
  const shown = () => {
    if (document.querySelector('[data-journey-step]')) return 'journey';
    if (document.querySelector('[aria-label="Zendaro tracking popup"]')) return 'popup';
    return null;
  };
  const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
  const scripts = (until) => performance.getEntriesByType('resource')
    .filter((r) => r.responseEnd <= until)
    .map((r) => r.name)
    .concat([...document.scripts].map((s) => s.src).filter(Boolean))
    .concat([...document.querySelectorAll('link[rel=modulepreload]')].map((l) => l.href))
    .filter((name, i, all) => all.indexOf(name) === i);

  const onboardHere = async () => {
    let user = null;
    while (!user) {
      const reply = await invoke('get_current_user', {});
      if (reply.ok && reply.value && reply.value.auth_user_id) user = reply.value;
      else await sleep(100);
    }
    const steps = [
      ['complete_onboarding', { id: user.id, step: 'done' }],
      ['save_onboarding_response', { questionKey: 'onboarding-v3', value: { version: 4, step: 'savings', answers: { firstName: 'Ana' } } }],
      ['mark_onboarding_complete', {}],
      ['save_privacy_consent', { version: zendaroBenchConsentVersion, textHash: 'sha256:bench' }],
    ];
    for (const [cmd, args] of steps) {
      const reply = await invoke(cmd, args);
      if (!reply.ok) return `${cmd}: ${reply.error}`;
    }
    return 'ok';
  };

  const recapSnapshot = async () => {
    const answers = {
      firstName: 'Ana', source: 'friend', intents: ['time'], role: 'Design', style: 'Employee', tracker: 'clockify',
      privacy: 'improve', consent: true, consentVersion: zendaroBenchConsentVersion, workspaceName: 'Ana’s workspace',
      project: 'Bench', practiceSeconds: 15, lesson: { lit: true },
    };
    const reply = await invoke('save_onboarding_response', { questionKey: 'onboarding-v3', value: { version: 4, step: 'recap', answers } });
    return reply.ok ? 'ok' : `save_onboarding_response: ${reply.error}`;
  };
  const mark = (name) => performance.getEntriesByName(name, 'mark')[0]?.startTime ?? null;
  const recapTimes = async () => {
    const deadline = performance.now() + 60000;
    while (performance.now() < deadline) {
      const mounted = mark('zendaro:recap-mount');
      const drawn = mark('zendaro:recap-frame-drawn');
      if (mounted !== null && drawn !== null) return `${mounted} ${drawn}`;
      await sleep(20);
    }
    return `none none ${document.querySelector('[data-journey-step]')?.getAttribute('data-journey-step')}`;
  };

  (async () => {
    let what = shown();
    while (!what) {
      await frame();
      what = shown();
    }
    await frame();
    await frame();
    const at = clock();
    await log(`painted ${what} ${at} ${JSON.stringify(scripts(performance.now()))}`);
    if (zendaroBenchSeed === 'onboarded') await log(`seeded ${await onboardHere()}`);
    else if (zendaroBenchSeed === 'journey') await log('seeded ok');
    else if (zendaroBenchSeed === 'recap') await log(`seeded ${await recapSnapshot()}`);
    else if (zendaroBenchSeed === 'recap-measure') await log(`recap ${await recapTimes()}`);
  })();
})();
