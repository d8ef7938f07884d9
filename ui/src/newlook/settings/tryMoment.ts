// "Try it": asks the main window to have the widget say one moment now, and always ends with a
// text for the dialog's toast: the widget's answer, no answer after 15 s, or could not reach.
import { emitTo, isDesktopHost, listen } from '../../platform';
import {
  parseTryResult,
  TRY_ANSWER_MS,
  TRY_EVENT,
  TRY_RESULT_EVENT,
  TRY_UNREACHABLE_LOG,
  TRY_UNREACHABLE_TEXT,
  tryRequestId,
  tryResultText,
} from './rules/moments';

export interface TryMomentDeps {
  desktop: () => boolean;
  listen: typeof listen;
  emitTo: typeof emitTo;
}

const realDeps: TryMomentDeps = { desktop: isDesktopHost, listen, emitTo };

export async function tryMoment(key: string, deps: TryMomentDeps = realDeps): Promise<string> {
  if (!deps.desktop()) return tryResultText({ delivered: false, reason: 'not-desktop' });
  const requestId = tryRequestId();
  let finish: (text: string) => void = () => undefined;
  const outcome = new Promise<string>((done) => {
    finish = done;
  });
  let settled = false;
  let unlisten: (() => void) | null = null;
  const timer = setTimeout(() => end(tryResultText({ delivered: false, reason: 'no-answer' })), TRY_ANSWER_MS);
  function end(text: string) {
    if (settled) return;
    settled = true;
    clearTimeout(timer);
    unlisten?.();
    finish(text);
  }
  try {
    const stop = await deps.listen(TRY_RESULT_EVENT, (payload) => {
      const result = parseTryResult(payload);
      if (result && result.requestId === requestId) end(tryResultText(result));
    });
    if (settled) stop();
    else unlisten = stop;
    await deps.emitTo('main', TRY_EVENT, { key, requestId });
  } catch (error) {
    console.warn(TRY_UNREACHABLE_LOG, error);
    end(TRY_UNREACHABLE_TEXT);
  }
  return outcome;
}
