// Whether a step's answers are complete, and the one message shown when they are not.
import { isCurrentConsentVersion, PRACTICE_SECONDS, readClockMinutes, type JourneyAnswers } from './answers';
import { effectiveBilling, parseRate, practiceDone } from './derived';
import type { StepId } from './steps';

export const RECAP_PRACTICE_MESSAGE = `Do the ${PRACTICE_SECONDS}-second practice first. This step shows your own time.`;

const positiveRate = (answers: JourneyAnswers) => {
  const rate = parseRate(answers);
  return rate !== null && rate > 0;
};

/** The step's message, or null when its answers are complete. Steps without a rule always pass. */
export function validateStep(step: StepId, answers: JourneyAnswers): string | null {
  switch (step) {
    case 'name':
      return answers.firstName.trim() === '' ? 'Enter your first name.' : null;
    case 'source':
      return answers.source === '' ? 'Choose where you heard about Zendaro.' : null;
    case 'help':
      return answers.intents.length === 0 ? 'Choose at least one thing you would like help with.' : null;
    case 'work':
      return answers.role === '' || answers.style === '' ? 'Choose your role and how you work.' : null;
    case 'tracker':
      return answers.tracker === '' ? 'Choose your current tool, or Nothing yet.' : null;
    case 'privacy':
      return answers.consent === true && isCurrentConsentVersion(answers.consentVersion) && answers.privacy !== ''
        ? null
        : 'Choose your privacy preference and accept the collection notice.';
    case 'schedule': {
      const start = readClockMinutes(answers.start);
      const end = readClockMinutes(answers.end);
      return answers.days.length > 0 && start !== null && end !== null && end > start
        ? null
        : 'Choose working days and an end time after the start.';
    }
    case 'workspace':
      return answers.workspaceName.trim() === '' ? 'Give your workspace a name.' : null;
    case 'project': {
      if (answers.project.trim() === '') return 'Give your project a name.';
      const billing = effectiveBilling(answers);
      if (billing === 'fixed' && !positiveRate(answers)) return 'Add the project’s price, or choose another billing method.';
      if (billing === 'hourly' && !positiveRate(answers)) return 'Add your hourly rate, or choose another billing method.';
      return null;
    }
    case 'recap':
      return practiceDone(answers) ? null : RECAP_PRACTICE_MESSAGE;
    case 'shortcut':
      return answers.lesson.shortcutDone ? null : 'Try the full shortcut to confirm it, or choose Skip for now.';
    default:
      return null;
  }
}
