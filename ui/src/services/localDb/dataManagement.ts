// Data management: exports, retention and the mock data of development builds.
import { invoke } from '../../platform';
import { USER_ID } from './rows';

export interface ExportRequest {
  table: string;
  format: string;
  file_path?: string | null;
}

/** The native command checks the table name against its own list. */
export async function exportTable(request: ExportRequest): Promise<unknown> {
  return invoke('export_table_local', { userId: USER_ID, table: request.table, format: request.format, filePath: request.file_path });
}

export async function writeExportFile(path: string, contents: string): Promise<string> {
  return invoke<string>('write_export_file', { filePath: path, contents });
}

export async function cleanupRetention(days: number): Promise<unknown> {
  return invoke('cleanup_retention_local', { userId: USER_ID, retentionDays: days });
}

export async function seedMockData(days = 14): Promise<unknown> {
  return invoke('seed_mock_data_local', { days });
}

export async function clearMockData(): Promise<unknown> {
  return invoke('clear_mock_data_local');
}
