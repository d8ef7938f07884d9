// Whether a request from the tray, the shortcut, the widget or the dashboard may change tracking now.

export type TrackingRequestKind = 'toggle' | 'break' | 'project-switch';
export type TrackingRequestRefusal = 'mutation-in-flight' | 'on-break' | 'not-tracking' | 'project-unavailable';

export interface TrackingRequestContext {
  isTracking: boolean;
  /** A break entry runs, or a focus break inside a work entry. */
  onBreak: boolean;
  mutationInFlight: boolean;
  targetProjectAvailable: boolean;
}

export type TrackingRequestDecision = { allowed: true } | { allowed: false; reason: TrackingRequestRefusal };

const allow: TrackingRequestDecision = { allowed: true };
const refuse = (reason: TrackingRequestRefusal): TrackingRequestDecision => ({ allowed: false, reason });

export function TrackingRequestGuard(kind: TrackingRequestKind, context: TrackingRequestContext): TrackingRequestDecision {
  if (context.mutationInFlight) return refuse('mutation-in-flight');
  switch (kind) {
    case 'project-switch':
      if (!context.targetProjectAvailable) return refuse('project-unavailable');
      return context.onBreak ? refuse('on-break') : allow;
    case 'break':
      return context.isTracking ? allow : refuse('not-tracking');
    case 'toggle':
      return context.onBreak && context.isTracking ? refuse('on-break') : allow;
  }
}
