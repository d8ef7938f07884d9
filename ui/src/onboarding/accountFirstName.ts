// The one first name a greeting may use, picked from the account's name texts by the journey's own
// name rules, so nobody is greeted as "jane.doe42" or "Zendaro user", here or in the journey.
import { guessFirstName, type FirstNameSources } from './model/names';

export type AccountNameTexts = FirstNameSources;

export function accountFirstName(texts: AccountNameTexts): string {
  return guessFirstName(texts);
}
