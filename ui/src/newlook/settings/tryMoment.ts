// "Try it": asks the main window to have the widget say one moment now, and always ends with a
// text for the dialog's toast: the widget's answer, no answer after 15 s, or could not reach.
import { emitTo, isDesktopHost, listen, subscribeWith } from '../../platform';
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

export function tryMoment(key: string, deps: TryMomentDeps = realDeps): Promise<string> {
  if (!deps.desktop()) return Promise.resolve(tryResultText({ delivered: false, reason: 'not-desktop' }));
  const requestId = tryRequestId();
  return new Promise<string>((finish) => {
    let settled = false;
    let stop: () => void = () => undefined;
    const timer = setTimeout(() => end(tryResultText({ delivered: false, reason: 'no-answer' })), TRY_ANSWER_MS);
    function end(text: string) {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      stop();
      finish(text);
    }
    function unreachable(error: unknown) {
      console.warn(TRY_UNREACHABLE_LOG, error);
      end(TRY_UNREACHABLE_TEXT);
    }
    try {
      stop = subscribeWith<unknown>(
        (handler) => deps.listen(TRY_RESULT_EVENT, handler),
        (payload) => {
          const result = parseTryResult(payload);
          if (result && result.requestId === requestId) end(tryResultText(result));
        },
        {
          // Asked only once the answer can be heard.
          onReady: () => void deps.emitTo('main', TRY_EVENT, { key, requestId }).catch(unreachable),
          onError: unreachable,
        },
      );
    } catch (error) {
      unreachable(error);
    }
    if (settled) stop();
  });
}
