import type { PlatformKind } from '../../platform';

const KINDS: PlatformKind[] = ['macos', 'windows', 'linux', 'unknown'];

/** `data-platform` and exactly one "platform-…" class on html and body. */
export function setPlatformMarks(platform: PlatformKind, doc: Document = document): void {
  for (const el of [doc.documentElement, doc.body]) {
    el.setAttribute('data-platform', platform);
    for (const kind of KINDS) el.classList.toggle(`platform-${kind}`, kind === platform);
  }
}
