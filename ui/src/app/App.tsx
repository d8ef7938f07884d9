import { Timer } from 'lucide-react';

export function App() {
  return (
    <main className="app-shell" aria-label="Zendaro">
      <Timer aria-hidden="true" size={20} />
      <h1>Zendaro</h1>
      <p>Time &amp; Focus Management</p>
    </main>
  );
}
