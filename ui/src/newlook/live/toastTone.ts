// Which look a toast text gets: a failure, a done, or a notice.
export type ToastTone = 'failure' | 'done' | 'notice';

const FAILURE = /could not|couldn[’']t|failed|try again|did not finish/i;
const DONE_WORDS =
  /\b(saved|created|added|deleted|removed|restored|archived|issued|paid|voided|exported|copied|sent|updated|started|stopped|switched|tracking)\b/i;
const DONE_PHRASES = /back to work|is back|now starts|is on for|is off for|saying it/i;

export function toastTone(text: string): ToastTone {
  if (FAILURE.test(text)) return 'failure';
  if (DONE_WORDS.test(text) || DONE_PHRASES.test(text)) return 'done';
  return 'notice';
}

export function toneClass(tone: ToastTone): string {
  return tone === 'failure' ? 'is-failure' : tone === 'notice' ? 'is-notice' : '';
}
