// The tracking debugger's table browser over the local database: the table list on opening, the
// selected table's first rows on each selection and on "Refresh".
import { useCallback, useEffect, useState } from 'react';
import { errorText } from '../../platform';
import { getTableRows, listTables } from '../../services/localDb/dataManagement';
import {
  FALLBACK_TABLE,
  TABLE_ROW_LIMIT,
  TABLE_ROWS_SHOWN,
  cellText,
  initialTable,
  offeredTables,
  orderTables,
  rowsToObjects,
  shownColumns,
  tableErrorText,
  type BrowserRow,
} from './trackingDebuggerModel';

export function TableBrowser() {
  const [tables, setTables] = useState<string[]>([]);
  const [selected, setSelected] = useState(FALLBACK_TABLE);
  const [listed, setListed] = useState(false);
  const [rows, setRows] = useState<BrowserRow[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    listTables()
      .then((names) => {
        if (!live) return;
        const ordered = orderTables(Array.isArray(names) ? names.map(String) : []);
        setTables(ordered);
        setSelected(initialTable(ordered));
      })
      .catch((failure: unknown) => {
        console.warn('[TRACKING_DEBUGGER] Failed to list tables', errorText(failure));
        if (live) setTables([]);
      })
      .finally(() => {
        if (live) setListed(true);
      });
    return () => {
      live = false;
    };
  }, []);

  const load = useCallback(async (table: string, isLive: () => boolean = () => true) => {
    setLoading(true);
    try {
      const found = await getTableRows(table, TABLE_ROW_LIMIT);
      if (!isLive()) return;
      setRows(rowsToObjects(Array.isArray(found) ? found : []));
      setError(null);
    } catch (failure) {
      console.warn('[TRACKING_DEBUGGER] Table load failed', errorText(failure));
      if (!isLive()) return;
      setRows([]);
      setError(tableErrorText(failure));
    } finally {
      if (isLive()) setLoading(false);
    }
  }, []);

  useEffect(() => {
    if (!listed) return;
    let live = true;
    void load(selected, () => live);
    return () => {
      live = false;
    };
  }, [listed, selected, load]);

  const columns = shownColumns(selected, rows);
  return (
    <section className="dev-card dev-card--wide" aria-label="Table browser">
      <header className="dev-card__head">
        <h3>Table browser</h3>
        <span className="dev-tag">{loading ? 'Loading…' : `${rows.length} rows`}</span>
      </header>
      <div className="dev-actions">
        <label className="dev-field">
          <span>Table</span>
          <select value={selected} onChange={(event) => setSelected(event.currentTarget.value)}>
            {offeredTables(tables).map((name) => (
              <option key={name} value={name}>
                {name}
              </option>
            ))}
          </select>
        </label>
        <button type="button" className="dev-button" onClick={() => void load(selected)}>
          Refresh
        </button>
      </div>
      {error ? (
        <p className="dev-error" role="alert">{error}</p>
      ) : rows.length === 0 ? (
        !loading && <p className="dev-empty">No data for this table</p>
      ) : (
        <div className="dev-table-wrap">
          <table className="dev-table">
            <thead>
              <tr>
                {columns.map((column) => (
                  <th key={column}>{column}</th>
                ))}
              </tr>
            </thead>
            <tbody>
              {rows.slice(0, TABLE_ROWS_SHOWN).map((row, i) => (
                <tr key={i}>
                  {columns.map((column) => (
                    <td key={column}>{cellText(row[column])}</td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}
