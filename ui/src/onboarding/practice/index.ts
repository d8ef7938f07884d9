export * from './practiceSession';
export * from './lessonProject';
export * from './lessonTime';
export { usePracticeSession, usePracticeView, practiceAnswers, hasCurrentJourneyConsent } from './usePracticeSession';
export { LessonWidget, lessonPill, LESSON_CANDLE_STAGE, type LessonWidgetProps, type LessonWidgetMenu } from './LessonWidget';
