// The icon route's case: main names the profile's icon folder, waits until the test has put its
// files there (abc.png, written last, answers), then asks for a FIFO and a sparse 1 GiB file
// under icon names and reports each answer and how long it took.
(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'main') return;
  const { invoke } = zendaroProbeBridge(z);
  const log = (line) => invoke('append_widget_log', { line: `[probe ${z.label}] ${line}` });
  const ask = async (path) => {
    const started = performance.now();
    const answer = await fetch(new URL(`/local-file?${new URLSearchParams({ path })}`, location.href));
    const bytes = (await answer.arrayBuffer()).byteLength;
    return `${answer.status} ${bytes} ${Math.round(performance.now() - started)}`;
  };
  invoke('get_app_icons_dir_local', {}).then(async (r) => {
    if (!r.ok) { log(`icons error ${r.error}`); return; }
    const dir = r.value;
    log(`icons ${dir}`);
    while (!(await ask(`${dir}/abc.png`)).startsWith('200 ')) await new Promise((done) => setTimeout(done, 100));
    for (const name of ['f1f0', 'b16', 'abc']) log(`icon ${name} ${await ask(`${dir}/${name}.png`)}`);
    invoke('get_text_scale_factor', {}).then((reply) => log(`after icons reply ${JSON.stringify(reply.value)}`));
  });
})();
