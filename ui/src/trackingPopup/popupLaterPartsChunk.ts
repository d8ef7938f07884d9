// What popupLaterParts loads: one module, so the four parts share one fetch.
export { DialHint } from './DialHint';
export { IdleReturnCard } from './IdleReturnCard';
export { MinutesEditor } from './MinutesEditor';
export { ProjectPicker } from './ProjectPicker';
