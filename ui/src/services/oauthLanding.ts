// The page the loopback listener answers the browser with at the end of a Google sign-in. One
// self-contained document: the font and logo are inlined, because its address holds the
// authorization code and nothing may be fetched from it, and it never reads that code.
import poppins500 from '@fontsource/poppins/files/poppins-latin-500-normal.woff2?inline';
import poppins600 from '@fontsource/poppins/files/poppins-latin-600-normal.woff2?inline';
import logo from '../assets/zendaro-logo-128.png?inline';

// Runs before the first paint: the error pair shows when the query or the fragment carries an error.
const ERROR_SCRIPT = `(function(){try{var l=window.location;var q=new URLSearchParams(l.search);var f=new URLSearchParams(l.hash.replace(/^#/,''));var bad=function(p){return !!(p.get('error')||p.get('error_code'));};if(bad(q)||bad(f))document.documentElement.classList.add('is-error');}catch(e){}})();`;

const LIGHT = `--surface-canvas:#f6f1ea;--surface-panel:#fffaf3;--ink-strong:#1a120c;--ink:#2a211b;--ink-muted:#7a6b5d;--accent-text:#9c5e24;color-scheme:light;`;
const DARK = `--surface-canvas:#1c1714;--surface-panel:#28221e;--ink-strong:#f6ead9;--ink:#e8dcc8;--ink-muted:#a49587;--accent-text:#dba35f;color-scheme:dark;`;

const STYLES = [
  `@font-face{font-family:'Poppins';font-style:normal;font-display:swap;font-weight:500;src:url(${poppins500}) format('woff2');}`,
  `@font-face{font-family:'Poppins';font-style:normal;font-display:swap;font-weight:600;src:url(${poppins600}) format('woff2');}`,
  `:root{${LIGHT}}`,
  `@media (prefers-color-scheme:dark){:root:not([data-theme="light"]){${DARK}}}`,
  `:root[data-theme="dark"]{${DARK}}`,
  `*{box-sizing:border-box;}`,
  `html,body{margin:0;}`,
  `body{min-height:100vh;display:grid;place-items:center;padding:24px 16px;background:var(--surface-canvas);color:var(--ink);font-family:Poppins,"Segoe UI",system-ui,-apple-system,sans-serif;font-weight:500;}`,
  `.fl-page{width:100%;display:flex;flex-direction:column;align-items:center;gap:16px;}`,
  `.fl-card{width:min(440px,100%);display:flex;flex-direction:column;align-items:center;padding:40px 40px 38px;border-radius:24px;background:var(--surface-panel);text-align:center;border:0;box-shadow:none;animation:fl-enter 400ms cubic-bezier(0,0,0.2,1) both;}`,
  `@keyframes fl-enter{from{opacity:0;transform:translateY(6px);}to{opacity:1;transform:none;}}`,
  `@keyframes fl-fade{from{opacity:0;}to{opacity:1;}}`,
  `.fl-logo{display:inline-flex;align-items:center;gap:9px;font-size:20px;font-weight:600;letter-spacing:-0.04em;color:var(--ink-strong);}`,
  `.fl-logo img{width:30px;height:30px;object-fit:contain;}`,
  `.fl-title{margin:26px 0 0;font-size:30px;line-height:1.2;font-weight:500;letter-spacing:-0.055em;text-wrap:balance;color:var(--ink-strong);}`,
  `.fl-title em{font-style:italic;color:var(--accent-text);}`,
  `.fl-text{max-width:340px;margin:10px 0 0;font-size:14px;line-height:1.6;color:var(--ink-muted);}`,
  `@media (max-width:480px){.fl-card{padding:32px 22px 28px;}.fl-title{font-size:27px;}}`,
  `@media (prefers-reduced-motion:reduce){.fl-card{animation-name:fl-fade;}}`,
  `.is-error .fl-when-ok{display:none;}`,
  `:root:not(.is-error) .fl-when-error{display:none;}`,
].join('');

/** The whole document, as the listener sends it. */
export function buildOAuthLandingHtml(): string {
  return [
    '<!doctype html>',
    '<html lang="en">',
    '<head>',
    '<meta charset="utf-8">',
    '<meta name="viewport" content="width=device-width,initial-scale=1">',
    '<meta name="color-scheme" content="light dark">',
    '<title>Zendaro</title>',
    `<script>${ERROR_SCRIPT}</script>`,
    `<style>${STYLES}</style>`,
    '</head>',
    '<body>',
    '<div class="fl-page">',
    '<main class="fl-card">',
    `<div class="fl-logo"><img src="${logo}" alt="" width="30" height="30">Zendaro</div>`,
    '<div class="fl-state">',
    '<h1 class="fl-title fl-when-ok">You’re <em>in.</em></h1>',
    '<p class="fl-text fl-when-ok">All yours, you can close this tab.</p>',
    '<h1 class="fl-title fl-when-error">Sign-in didn’t <em>finish.</em></h1>',
    '<p class="fl-text fl-when-error">Go back to Zendaro and try again.</p>',
    '</div>',
    '</main>',
    '</div>',
    '</body>',
    '</html>',
  ].join('');
}
