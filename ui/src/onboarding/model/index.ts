// The journey's model: steps, answers, moves and snapshots, all pure functions.
export * from './choices';
export * from './answers';
export * from './derived';
export * from './currency';
export * from './names';
export * from './steps';
export * from './validation';
export * from './moves';
export * from './snapshot';
export { convertV3Answers, mapV3Step } from './legacySnapshot';
