// Session log: the range's sessions as a table with search, sort, a first page and one row's details.
import { Fragment, useMemo, useState } from 'react';
import { ChevronDown, Search } from 'lucide-react';
import { formatClockTextRange } from '../../../services/dateKeys';
import type { SessionRecord } from '../../../services/timeline/sessionAdapter';
import { MenuSelect } from '../../controls/MenuSelect';
import { AppIcon } from '../../data/AppIcon';
import { useTimeFormat } from '../../data/profileSummary';
import { formatMinutesShort } from '../../data/rangeAggregates';
import { EMPTY_PERIOD_TEXT, Panel, PanelEmpty, sharePercent, shortDate, usePanelProjects } from './panelKit';
import { SESSION_LOG_PAGE, SESSION_SORTS, searchSessions, sessionNoteText, sortSessions, type SessionSort } from './sessionLogRules';
import type { PanelIcon } from './TopAppsPanel';

export const NO_MATCH_TEXT = 'No sessions match this search.';
const DETAIL_APPS = 5;

export function SessionLog({ records, icon: Icon = AppIcon }: { records: readonly SessionRecord[]; icon?: PanelIcon }) {
  const format = useTimeFormat();
  const projects = usePanelProjects(records);
  const [search, setSearch] = useState('');
  const [sort, setSort] = useState<SessionSort>('newest');
  const [showAll, setShowAll] = useState(false);
  const [openId, setOpenId] = useState<string | null>(null);

  const byId = useMemo(() => new Map(projects.map((project) => [project.id, project])), [projects]);
  const projectOf = (id: string) => byId.get(id) ?? { id, name: 'Unassigned', color: '#99958e' };
  const matches = useMemo(
    () => sortSessions(searchSessions(records, search, (id) => byId.get(id)?.name ?? 'Unassigned'), sort),
    [records, search, sort, byId],
  );
  const shown = showAll ? matches : matches.slice(0, SESSION_LOG_PAGE);
  const count = matches.length;

  return (
    <Panel
      title="Session log"
      caption={`${count} ${count === 1 ? 'session' : 'sessions'} · open a row for the details`}
      className="rp-session-log"
      controls={
        <>
          <label className="rp-search">
            <Search size={14} aria-hidden="true" />
            <input
              type="search"
              value={search}
              placeholder="Find a session"
              aria-label="Search sessions"
              onChange={(event) => {
                setSearch(event.target.value);
                setShowAll(false);
              }}
            />
          </label>
          <MenuSelect value={sort} onChange={(key) => setSort(key as SessionSort)} options={SESSION_SORTS} label="Sort sessions" variant="field" />
        </>
      }
    >
      {records.length === 0 ? (
        <PanelEmpty text={EMPTY_PERIOD_TEXT} />
      ) : count === 0 ? (
        <PanelEmpty text={NO_MATCH_TEXT} />
      ) : (
        <>
          <div className="rp-table-wrap">
            <table className="rp-table">
              <thead>
                <tr>
                  <th scope="col">Date &amp; time</th>
                  <th scope="col">Session</th>
                  <th scope="col">Project</th>
                  <th scope="col">Tracked</th>
                  <th scope="col">Active %</th>
                  <th scope="col">
                    <span className="rp-sr-only">Details</span>
                  </th>
                </tr>
              </thead>
              <tbody>
                {shown.map((record) => {
                  const project = projectOf(record.projectId);
                  const open = openId === record.id;
                  const toggle = () => setOpenId(open ? null : record.id);
                  const extraApps = record.apps.slice(DETAIL_APPS);
                  return (
                    <Fragment key={record.id}>
                      <tr className={open ? 'is-open' : undefined} data-session={record.id}>
                        <td className="rp-when">
                          <span>{shortDate(record.date)}</span>
                          <span className="rp-muted">{formatClockTextRange(record.start, record.end, format)}</span>
                        </td>
                        <td>
                          <button type="button" className="rp-link" aria-expanded={open} onClick={toggle}>
                            {record.title}
                          </button>
                        </td>
                        <td>
                          <span className="rp-dot" style={{ background: project.color }} aria-hidden="true" />
                          {project.name}
                        </td>
                        <td>{formatMinutesShort(record.duration)}</td>
                        <td>{sharePercent(record.active, record.duration)}%</td>
                        <td>
                          <button
                            type="button"
                            className={`rp-icon-button rp-expand${open ? ' is-open' : ''}`}
                            title={open ? 'Hide details' : 'Show details'}
                            aria-label={`${open ? 'Hide' : 'Show'} details for ${record.title}`}
                            aria-expanded={open}
                            onClick={toggle}
                          >
                            <ChevronDown size={15} aria-hidden="true" />
                          </button>
                        </td>
                      </tr>
                      {open && (
                        <tr className="rp-details-row">
                          <td colSpan={6}>
                            <div className="rp-details" role="region" aria-label={`Details for ${record.title}`}>
                              <p className="rp-parts">
                                <span>{formatMinutesShort(record.active)} active</span>
                                <span>{formatMinutesShort(record.idle)} idle</span>
                                <span>{formatMinutesShort(record.break)} break</span>
                              </p>
                              {record.apps.length === 0 ? (
                                <p className="rp-muted">No app activity recorded</p>
                              ) : (
                                <ul className="rp-detail-apps">
                                  {record.apps.slice(0, DETAIL_APPS).map((app) => (
                                    <li key={app.id}>
                                      <Icon name={app.name} label={app.name} iconKey={app.iconKey} size={20} />
                                      <span>{app.name}</span>
                                      <span className="rp-muted">{formatMinutesShort(app.minutes)}</span>
                                    </li>
                                  ))}
                                  {extraApps.length > 0 && (
                                    <li className="rp-muted">
                                      + {extraApps.length} more · {formatMinutesShort(extraApps.reduce((sum, app) => sum + app.minutes, 0))}
                                    </li>
                                  )}
                                </ul>
                              )}
                              <p className="rp-note">{sessionNoteText(record)}</p>
                            </div>
                          </td>
                        </tr>
                      )}
                    </Fragment>
                  );
                })}
              </tbody>
            </table>
          </div>
          {count > SESSION_LOG_PAGE && (
            <div className="rp-table-foot">
              <span className="rp-muted">
                {shown.length} of {count} sessions
              </span>
              <button type="button" className="rp-text-button" onClick={() => setShowAll(!showAll)}>
                {showAll ? 'Show fewer' : 'Show all sessions'}
              </button>
            </div>
          )}
        </>
      )}
    </Panel>
  );
}
