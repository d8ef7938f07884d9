// "Try it": asks the main window to have the widget say one moment now, and always ends with a
// text for the asker to show: the widget's answer, no answer after 15 s, or could not reach. The
// Settings dialog and the widget page each log a failure to reach main in their own words.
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
  type TryResult,
} from './rules/moments';

export interface TryMomentDeps {
  desktop: () => boolean;
  listen: typeof listen;
  emitTo: typeof emitTo;
}

const realDeps: TryMomentDeps = { desktop: isDesktopHost, listen, emitTo };

export interface TryOutcome {
  text: string;
  /** The widget said it. */
  delivered: boolean;
}

const outcomeOf = (result: Pick<TryResult, 'delivered' | 'reason'>): TryOutcome => ({ text: tryResultText(result), delivered: result.delivered });

export function tryMomentOutcome(key: string, deps: TryMomentDeps = realDeps, unreachableLog: string = TRY_UNREACHABLE_LOG): Promise<TryOutcome> {
  if (!deps.desktop()) return Promise.resolve(outcomeOf({ delivered: false, reason: 'not-desktop' }));
  const requestId = tryRequestId();
  return new Promise<TryOutcome>((finish) => {
    let settled = false;
    let stop: () => void = () => undefined;
    const timer = setTimeout(() => end(outcomeOf({ delivered: false, reason: 'no-answer' })), TRY_ANSWER_MS);
    function end(outcome: TryOutcome) {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      stop();
      finish(outcome);
    }
    function unreachable(error: unknown) {
      console.warn(unreachableLog, error);
      end({ text: TRY_UNREACHABLE_TEXT, delivered: false });
    }
    try {
      stop = subscribeWith<unknown>(
        (handler) => deps.listen(TRY_RESULT_EVENT, handler),
        (payload) => {
          const result = parseTryResult(payload);
          if (result && result.requestId === requestId) end(outcomeOf(result));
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

export function tryMoment(key: string, deps: TryMomentDeps = realDeps, unreachableLog: string = TRY_UNREACHABLE_LOG): Promise<string> {
  return tryMomentOutcome(key, deps, unreachableLog).then((outcome) => outcome.text);
}
