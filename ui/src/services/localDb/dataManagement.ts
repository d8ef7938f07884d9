// Data management: exports, retention, and the table browser's reads and the mock data of
// development builds (the native side answers those four with its fixed refusal).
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

/** One row of a table as the table browser reads it: column names and the values in their order. */
export interface TableRow {
  columns: string[];
  values: string[];
}

export async function listTables(): Promise<string[]> {
  return invoke<string[]>('list_tables');
}

export async function getTableRows(table: string, limit = 100): Promise<TableRow[]> {
  return invoke<TableRow[]>('get_table_rows', { table, limit });
}
