// Catches any render failure of its window. The widget then shows nothing; the other windows
// show the crash card.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { CrashCard } from '../components/CrashCard/CrashCard';
import { reportError } from '../services/telemetry';

export interface WindowErrorBoundaryProps {
  scope: string;
  version: string;
  children: ReactNode;
}

export class WindowErrorBoundary extends Component<WindowErrorBoundaryProps, { error: unknown; failed: boolean }> {
  state = { error: null as unknown, failed: false };

  static getDerivedStateFromError(error: unknown) {
    return { error, failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error(`[ERROR_BOUNDARY] ${this.props.scope} crashed:`, error, info.componentStack);
    reportError(error, { scope: this.props.scope, componentStack: info.componentStack });
  }

  render() {
    if (!this.state.failed) return this.props.children;
    if (this.props.scope === 'mini') return null;
    return (
      <CrashCard
        scope={this.props.scope}
        version={this.props.version}
        error={this.state.error}
        surface={this.props.scope === 'main' ? 'floating' : 'canvas'}
      />
    );
  }
}
