// Module start-up of every window, after the inline script of index.html painted the theme.
import { createRoot } from 'react-dom/client';
import { currentView, detectPlatform } from '../../platform';
import { initTheme } from '../../services/theme';
import { startDesignScale } from './designScale';
import { startInputModality } from './inputModality';
import { suppressContextMenu } from './contextMenu';
import { exposeTestHostHooks } from './testHostHooks';
import { Root } from '../Root';

export function boot(container: HTMLElement): void {
  const root = document.documentElement;
  const view = currentView();
  root.classList.add('zendaro-ready');
  if (view === 'main') root.classList.add('zendaro-launching');
  initTheme();
  startDesignScale();
  startInputModality();
  suppressContextMenu();
  exposeTestHostHooks();
  createRoot(container).render(<Root platform={detectPlatform()} view={view} />);
}
