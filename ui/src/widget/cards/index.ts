// The widget's message cards; the onboarding lessons reuse the toast, card, icon button and glyph.
export { AppGlyph } from './AppGlyph';
export { Card, CardButtonRow } from './Card';
export { IconButton } from './IconButton';
export { Toast } from './Toast';
export { Ring, VisualView } from './VisualView';
export { MessageView } from './MessageView';
export { LifetimeBar } from './LifetimeBar';
export { useCheckInForm, type CheckInFormView } from './useCheckInForm';
export { useExpectedSeconds, widgetContext, type WidgetContext } from './widgetContext';
export { messageLook, momentPresentation, MOMENT_PRESENTATION } from './presentation';
