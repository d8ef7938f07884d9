// The shell's native file dialogs. Each answers the chosen path, or null when the person
// cancelled; a failure rejects with the shell's text (the app picker's is "Unable to choose an app.").
import { bridge } from './host';
import type { FileFilter } from './protocol';

export interface OpenFileOptions {
  title?: string;
  filters?: FileFilter[];
  /** The folder the dialog opens in. */
  defaultPath?: string;
}

export interface SaveFileOptions {
  title?: string;
  /** A file name, or a path whose folder the dialog opens in. */
  defaultPath?: string;
  filters?: FileFilter[];
}

/** What the app picker offers: programs and launchers first, then anything. */
export const APP_PICKER_FILTERS: readonly FileFilter[] = [
  {
    name: 'Applications',
    mimeTypes: [
      'application/x-executable',
      'application/x-pie-executable',
      'application/x-sharedlib',
      'application/x-shellscript',
      'application/x-desktop',
    ],
  },
  { name: 'All files', extensions: ['*'] },
];

/** Where the installed apps' launchers live. */
export const APP_PICKER_FOLDER = '/usr/share/applications';

const pathOrNull = (reply: unknown): string | null => (typeof reply === 'string' && reply !== '' ? reply : null);

export async function openFileDialog(options: OpenFileOptions = {}): Promise<string | null> {
  return pathOrNull(await bridge().shell('dialog.open', withoutAbsent(options)));
}

export async function saveFileDialog(options: SaveFileOptions = {}): Promise<string | null> {
  return pathOrNull(await bridge().shell('dialog.save', withoutAbsent(options)));
}

function withoutAbsent<T extends object>(options: T): T {
  return Object.fromEntries(Object.entries(options).filter(([, v]) => v !== undefined)) as T;
}
