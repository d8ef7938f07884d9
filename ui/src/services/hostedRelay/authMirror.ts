// Dashboard side of the auth mirror: who is signed in, as main reports it.
import { emitTo, subscribe } from '../../platform';
import { AUTH_MIRROR_EVENT, AUTH_MIRROR_PULL_EVENT, readMirror, type AuthMirror } from './protocol';

export type MirrorSource = (apply: (mirror: AuthMirror) => void) => () => void;

/** Follows the mirror and asks main for the current one once the listener is in place. */
export const receiveAuthMirror: MirrorSource = (apply) =>
  subscribe(
    AUTH_MIRROR_EVENT,
    (payload) => {
      const mirror = readMirror(payload);
      if (mirror) apply(mirror);
    },
    { onReady: () => void emitTo('main', AUTH_MIRROR_PULL_EVENT).catch(() => undefined) },
  );
