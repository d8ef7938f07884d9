// The automations' lines, worded by the coach's copy table; kept under their old names so the
// auto-start, suggestion and idle-return code reads as before.
import { copyText } from '../../coach/coachCopy';

export { createMomentRotation } from '../../coach/momentRotation';

export const autostartLitText = (project: string, turn: number) => copyText('autostart-lit', { project }, turn);
export const appSuggestText = (app: string, project: string) => copyText('app-suggest', { app, project });
export const idleReturnOfferText = (away: string) => copyText('idle-return-offer', { away });
/** The idle-return "kept" notice always takes the first of its texts. */
export const IDLE_RETURN_KEPT_TEXT = copyText('idle-return-kept');
export const idleReturnDroppedText = (away: string) => copyText('idle-return-discarded', { away });
