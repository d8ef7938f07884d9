// Dashboard side of the auth mirror: who is signed in, as main reports it.
import { emitTo, listen } from '../../platform';
import { AUTH_MIRROR_EVENT, AUTH_MIRROR_PULL_EVENT, readMirror, type AuthMirror } from './protocol';

export type MirrorSource = (apply: (mirror: AuthMirror) => void) => () => void;

/** Follows the mirror and asks main for the current one once the listener is in place. */
export const receiveAuthMirror: MirrorSource = (apply) => {
  let live = true;
  let stop: (() => void) | null = null;
  listen(AUTH_MIRROR_EVENT, (payload) => {
    const mirror = readMirror(payload);
    if (mirror && live) apply(mirror);
  })
    .then((unlisten) => {
      if (!live) return unlisten();
      stop = unlisten;
      return emitTo('main', AUTH_MIRROR_PULL_EVENT);
    })
    .catch(() => undefined);
  return () => {
    live = false;
    stop?.();
  };
};
