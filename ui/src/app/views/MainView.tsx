// The main window's tracking screen. The tracking popup itself mounts here.
import { Icon } from '../../components/Icon';
import { UpdateBrand } from '../../services/updater';

export interface MainViewProps {
  screen: string;
  onOpenDashboard: (page: string) => void;
}

export function MainView({ screen, onOpenDashboard }: MainViewProps) {
  return (
    <main className="app-shell" aria-label="Zendaro" data-screen={screen}>
      <UpdateBrand />
      <Icon name="timer" />
      <h1>Zendaro</h1>
      <p>Time &amp; Focus Management</p>
      <button type="button" className="app-shell__link" onClick={() => onOpenDashboard('dashboard')}>
        Open dashboard
      </button>
    </main>
  );
}
