// The shell's updater as one handle per found release: check, download with progress, install.
// The native side keeps the release it answered last; the handle only names what the page saw.
import { bridge } from './host';
import { UPDATER_PROGRESS_EVENT, type UpdateOffer, type UpdaterProgress } from './protocol';

export interface UpdateHandle {
  version: string;
  currentVersion: string;
  /** RFC 3339, or null when the release gives none. */
  date: string | null;
  /** The release notes, or null when the release gives none. */
  body: string | null;
  /** Resolves after "Finished", which the shell sends only once the package verified. */
  download(onEvent: (event: UpdaterProgress) => void): Promise<void>;
  install(): Promise<void>;
}

const optionalText = (value: unknown): string | null => (typeof value === 'string' && value ? value : null);

function progressEvent(payload: unknown): UpdaterProgress | null {
  if (!payload || typeof payload !== 'object') return null;
  const fields = payload as { event?: unknown; contentLength?: unknown; chunkLength?: unknown };
  switch (fields.event) {
    case 'Started':
      return typeof fields.contentLength === 'number' && Number.isFinite(fields.contentLength)
        ? { event: 'Started', contentLength: fields.contentLength }
        : { event: 'Started' };
    case 'Progress':
      return typeof fields.chunkLength === 'number' && Number.isFinite(fields.chunkLength) && fields.chunkLength >= 0
        ? { event: 'Progress', chunkLength: fields.chunkLength }
        : null;
    case 'Finished':
      return { event: 'Finished' };
    default:
      return null;
  }
}

/** The newer release, or null when this version is the newest. */
export async function checkUpdate(): Promise<UpdateHandle | null> {
  const reply = await bridge().shell('updater.check', {});
  if (reply === null || reply === undefined) return null;
  if (typeof reply !== 'object' || typeof (reply as { version?: unknown }).version !== 'string') {
    throw new Error('The updater answered without a version.');
  }
  const info = reply as UpdateOffer as unknown as Record<string, unknown>;
  return {
    version: info.version as string,
    currentVersion: optionalText(info.currentVersion) ?? '',
    date: optionalText(info.date),
    body: optionalText(info.body),
    async download(onEvent) {
      // Listening first: the shell starts sending as soon as it has the request.
      const stop = await bridge().listen(UPDATER_PROGRESS_EVENT, (payload) => {
        const event = progressEvent(payload);
        if (event) onEvent(event);
      });
      try {
        await bridge().shell('updater.download', {});
      } finally {
        stop();
      }
    },
    async install() {
      await bridge().shell('updater.install', {});
    },
  };
}

/** The running program's version as the shell reports it. */
export async function shellAppVersion(): Promise<string> {
  const version = await bridge().shell('app.version', {});
  if (typeof version !== 'string' || !version) throw new Error('The shell answered no version.');
  return version;
}
