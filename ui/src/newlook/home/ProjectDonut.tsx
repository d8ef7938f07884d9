// Today's time by project as a donut: re-rendered only when a slice's whole minutes change.
import { memo, useState } from 'react';
import { minutesInWords } from '../../services/timeline/dayTimeline';
import { DEFAULT_PROJECT_COLOR, projectById, type ProjectRecord } from '../data/projectModel';
import { formatMinutesShort } from '../data/rangeAggregates';
import { useProjectSlices, type ProjectSlice } from './homeModel';

export const DONUT_RADIUS = 68;
export const DONUT_CIRCUMFERENCE = 427.257;
export const OTHER_PROJECTS_ID = 'other-projects';
const MAX_SLICES = 5;
const KEPT_SLICES = 4;
const GAP = 6;

export interface DonutSlice {
  id: string;
  name: string;
  color: string;
  minutes: number;
  project: ProjectRecord | null;
}

/** More than five slices: the first four and one "Other projects" with the rest. */
export function donutSlices(slices: readonly ProjectSlice[]): DonutSlice[] {
  const named = slices.map((slice) => {
    const project = projectById(slice.id);
    return { id: slice.id, name: project.name, color: project.color, minutes: slice.minutes, project };
  });
  if (named.length <= MAX_SLICES) return named;
  const rest = named.slice(KEPT_SLICES).reduce((sum, slice) => sum + slice.minutes, 0);
  return [...named.slice(0, KEPT_SLICES), { id: OTHER_PROJECTS_ID, name: 'Other projects', color: DEFAULT_PROJECT_COLOR, minutes: rest, project: null }];
}

export function donutLabel(slices: readonly DonutSlice[]): string {
  if (slices.length === 0) return 'Time by project: nothing tracked yet today';
  return `Time by project: ${slices.map((slice) => `${slice.name} ${minutesInWords(slice.minutes)}`).join(', ')}`;
}

function ProjectDonutView({ onProject }: { onProject: (project: ProjectRecord | null) => void }) {
  const { slices: raw, count } = useProjectSlices();
  const [hovered, setHovered] = useState<string | null>(null);
  const slices = donutSlices(raw);
  const total = slices.reduce((sum, slice) => sum + slice.minutes, 0);
  const gap = slices.length > 1 ? GAP : 0;
  let offset = 0;
  const arcs = slices.map((slice) => {
    const length = total > 0 ? (slice.minutes / total) * DONUT_CIRCUMFERENCE : 0;
    const arc = { slice, dash: Math.max(0.5, length - gap), offset };
    offset += length;
    return arc;
  });
  const focused = hovered ? slices.find((slice) => slice.id === hovered) : undefined;
  const share = (slice: DonutSlice) => (total > 0 ? Math.round((slice.minutes / total) * 100) : 0);
  return (
    <section className="hm-card hm-donut" aria-label="Time by project">
      <header className="hm-card-head">
        <h2>Time by project</h2>
        <span className="hm-muted">Today</span>
      </header>
      <div className="hm-donut-body">
        <div className="hm-donut-chart">
          <svg viewBox="0 0 170 170" role="img" aria-label={donutLabel(slices)}>
            <circle cx={85} cy={85} r={DONUT_RADIUS} className="hm-donut-track" fill="none" strokeWidth={17} />
            {arcs.map(({ slice, dash, offset: at }) => (
              <circle
                key={slice.id}
                cx={85}
                cy={85}
                r={DONUT_RADIUS}
                fill="none"
                stroke={slice.color}
                strokeWidth={hovered === slice.id ? 21 : 17}
                strokeDasharray={`${dash} ${DONUT_CIRCUMFERENCE}`}
                strokeDashoffset={-at}
                opacity={hovered && hovered !== slice.id ? 0.35 : 1}
                transform="rotate(-90 85 85)"
                onMouseEnter={() => setHovered(slice.id)}
                onMouseLeave={() => setHovered(null)}
              />
            ))}
          </svg>
          <div className="hm-donut-centre" aria-hidden="true">
            {focused ? (
              <>
                <strong>{share(focused)}%</strong>
                <span>{focused.name}</span>
              </>
            ) : (
              <>
                <strong>{count}</strong>
                <span>{count === 1 ? 'project' : 'projects'}</span>
              </>
            )}
          </div>
        </div>
        {slices.length === 0 ? (
          <p className="hm-empty">Projects you track today will show here.</p>
        ) : (
          <ul className="hm-legend">
            {slices.map((slice) => (
              <li key={slice.id}>
                <button
                  type="button"
                  onMouseEnter={() => setHovered(slice.id)}
                  onMouseLeave={() => setHovered(null)}
                  onFocus={() => setHovered(slice.id)}
                  onBlur={() => setHovered(null)}
                  onClick={() => onProject(slice.project)}
                >
                  <span className="hm-dot" style={{ background: slice.color }} />
                  <span className="hm-legend-name">{slice.name}</span>
                  <span className="hm-legend-minutes">{formatMinutesShort(slice.minutes)}</span>
                  <span className="hm-legend-bar">
                    <span style={{ width: `${share(slice)}%`, background: slice.color }} />
                  </span>
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
    </section>
  );
}

export const ProjectDonut = memo(ProjectDonutView);
