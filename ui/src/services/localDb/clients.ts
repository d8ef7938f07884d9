// Clients: their records and the client commands.
import { invoke } from '../../platform';
import { USER_ID, isRow, rows, text, optText, num, optNum, orNull, defined, announce, type Row } from './rows';

export interface Client {
  id: string;
  user_id: string;
  name: string;
  contact_name?: string;
  email?: string;
  notes?: string;
  default_rate?: number;
  status: 'active' | 'archived';
  archived_at?: string;
  created_at: string;
  updated_at: string;
  synced: number;
  sync_version: number;
}

export function toClient(row: Row): Client {
  const rate = optNum(row.default_rate);
  return defined({
    id: text(row.id),
    user_id: text(row.user_id),
    name: text(row.name),
    contact_name: optText(row.contact_name),
    email: optText(row.email),
    notes: optText(row.notes),
    default_rate: rate !== undefined && rate > 0 ? rate : undefined,
    status: (row.status === 'archived' ? 'archived' : 'active') as Client['status'],
    archived_at: optText(row.archived_at),
    created_at: text(row.created_at),
    updated_at: text(row.updated_at),
    synced: num(row.synced, 0),
    sync_version: num(row.sync_version, 1),
  });
}

export interface ClientInput {
  name: string;
  contact_name?: string | null;
  email?: string | null;
  notes?: string | null;
  default_rate?: number | null;
}

function clientArgs(input: ClientInput): Row {
  const rate = input.default_rate;
  return {
    name: input.name,
    contactName: orNull(input.contact_name),
    email: orNull(input.email),
    notes: orNull(input.notes),
    defaultRate: typeof rate === 'number' && Number.isFinite(rate) ? rate : null,
  };
}

const clientReply = (reply: unknown): Client => toClient(isRow(reply) ? reply : {});

export async function getClients(): Promise<Client[]> {
  return rows(await invoke('get_clients_local', { userId: USER_ID })).map(toClient);
}

export async function createClient(input: ClientInput): Promise<Client> {
  const reply = await invoke('create_client_local', { userId: USER_ID, ...clientArgs(input) });
  await announce('clients');
  return clientReply(reply);
}

export async function updateClient(id: string, input: ClientInput): Promise<Client> {
  const reply = await invoke('update_client_local', { userId: USER_ID, id, ...clientArgs(input) });
  await announce('clients', 'projects');
  return clientReply(reply);
}

export async function setClientNotes(id: string, notes: string | null): Promise<Client> {
  const reply = await invoke('set_client_notes_local', { userId: USER_ID, id, notes });
  await announce('clients');
  return clientReply(reply);
}

export async function archiveClient(id: string): Promise<Client> {
  const reply = await invoke('archive_client_local', { userId: USER_ID, id });
  await announce('clients', 'projects');
  return clientReply(reply);
}

export async function restoreClient(id: string): Promise<Client> {
  const reply = await invoke('restore_client_local', { userId: USER_ID, id });
  await announce('clients', 'projects');
  return clientReply(reply);
}

export async function deleteClient(id: string): Promise<{ detached_projects: number }> {
  const reply = await invoke('delete_client_local', { userId: USER_ID, id });
  await announce('clients', 'projects');
  return { detached_projects: num(isRow(reply) ? reply.detached_projects : undefined) };
}
