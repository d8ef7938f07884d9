// Input sensing and the frontmost window; both are optional on a host, so failures read as absent.
import { invoke } from '../../platform';
import { isRow, type Row } from './rows';

export async function startActivityMetrics(): Promise<void> {
  try {
    await invoke('reset_activity_metrics');
    await invoke('start_metrics_tracking');
  } catch (error) {
    console.warn('[LOCAL_DB] startActivityMetrics unavailable', error);
  }
}

export async function stopActivityMetrics(): Promise<void> {
  try {
    await invoke('stop_metrics_tracking');
  } catch (error) {
    console.warn('[LOCAL_DB] stopActivityMetrics unavailable', error);
  }
}

export async function getActivityMetrics(): Promise<Row | null> {
  try {
    const reply = await invoke('get_activity_metrics');
    return isRow(reply) ? reply : null;
  } catch {
    return null;
  }
}

export interface ActiveAppWindow {
  app_name: string;
  window_title: string;
  exe_path: string | null;
}

export async function getActiveAppWindow(): Promise<ActiveAppWindow | null> {
  try {
    const reply = await invoke('get_active_app_window');
    return isRow(reply) ? (reply as unknown as ActiveAppWindow) : null;
  } catch {
    return null;
  }
}
