// Time by project: the range's minutes per project as a donut and as rows that open the project.
import { useMemo, useState } from 'react';
import { ArrowRight } from 'lucide-react';
import type { SessionRecord } from '../../../services/timeline/sessionAdapter';
import { MeterBar } from '../../analytics/charts/MeterBar';
import { formatMinutesShort } from '../../data/rangeAggregates';
import { Panel, PanelEmpty, panelProjects, sharePercent, usePanelProjects, type PanelProject } from './panelKit';

export const PROJECT_DONUT_RADIUS = 62;
export const PROJECT_DONUT_CIRCUMFERENCE = 389.56;
const ARC_GAP = 4;

export interface ProjectTime extends PanelProject {
  minutes: number;
}

const finite = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

/** Per project of the panel's list, its records' minutes; projects without time drop out; most first. */
export function projectTimes(records: readonly SessionRecord[], projects: readonly PanelProject[]): ProjectTime[] {
  const minutes = new Map<string, number>();
  for (const record of records) minutes.set(record.projectId, (minutes.get(record.projectId) ?? 0) + finite(record.duration));
  return panelProjects(records, projects)
    .map((project) => ({ ...project, minutes: minutes.get(project.id) ?? 0 }))
    .filter((project) => project.minutes > 0)
    .sort((a, b) => b.minutes - a.minutes);
}

export const projectDonutLabel = (times: readonly ProjectTime[]): string =>
  times.map((project) => `${project.name}: ${formatMinutesShort(project.minutes)}`).join(', ');

export interface TimeByProjectProps {
  records: readonly SessionRecord[];
  onProject?: (projectId: string) => void;
}

export function TimeByProject({ records, onProject }: TimeByProjectProps) {
  const projects = usePanelProjects(records);
  const times = useMemo(() => projectTimes(records, projects), [records, projects]);
  const [hovered, setHovered] = useState<string | null>(null);
  const whole = times.reduce((sum, project) => sum + project.minutes, 0);
  const lit = times.find((project) => project.id === hovered) ?? null;

  let offset = 0;
  const arcs = times.map((project) => {
    const length = (project.minutes / whole) * PROJECT_DONUT_CIRCUMFERENCE;
    const arc = { project, dash: Math.max(0, length - ARC_GAP), offset };
    offset += length;
    return arc;
  });

  return (
    <Panel title="Time by project" className="rp-by-project">
      {times.length === 0 ? (
        <PanelEmpty />
      ) : (
        <div className="rp-by-project-body">
          <div className="rp-donut">
            <svg viewBox="0 0 160 160" role="img" aria-label={projectDonutLabel(times)}>
              <circle cx={80} cy={80} r={PROJECT_DONUT_RADIUS} className="rp-donut-track" fill="none" strokeWidth={12} />
              {arcs.map(({ project, dash, offset: at }) => (
                <circle
                  key={project.id}
                  cx={80}
                  cy={80}
                  r={PROJECT_DONUT_RADIUS}
                  fill="none"
                  stroke={project.color}
                  strokeWidth={hovered === project.id ? 16 : 12}
                  strokeDasharray={`${dash} ${PROJECT_DONUT_CIRCUMFERENCE - dash}`}
                  strokeDashoffset={-at}
                  opacity={hovered !== null && hovered !== project.id ? 0.3 : 1}
                  transform="rotate(-90 80 80)"
                  data-project={project.id}
                />
              ))}
            </svg>
            <span className="rp-donut-centre" aria-hidden="true">
              {lit ? (
                <>
                  <strong>{sharePercent(lit.minutes, whole)}%</strong>
                  <span>{lit.name}</span>
                </>
              ) : (
                <>
                  <strong>{times.length}</strong>
                  <span>projects</span>
                </>
              )}
            </span>
          </div>
          <ul className="rp-project-list">
            {times.map((project) => {
              const share = sharePercent(project.minutes, whole);
              return (
                <li key={project.id}>
                  <button
                    type="button"
                    className="rp-project-row"
                    onPointerEnter={() => setHovered(project.id)}
                    onPointerLeave={() => setHovered(null)}
                    onFocus={() => setHovered(project.id)}
                    onBlur={() => setHovered(null)}
                    onClick={() => onProject?.(project.id)}
                  >
                    <span className="rp-dot" style={{ background: project.color }} aria-hidden="true" />
                    <span className="rp-project-words">
                      <span className="rp-app-line">
                        <span className="rp-name">
                          {project.name} <ArrowRight size={12} aria-hidden="true" />
                        </span>
                        <span className="rp-value">{formatMinutesShort(project.minutes)}</span>
                      </span>
                      <MeterBar share={whole > 0 ? project.minutes / whole : 0} color={project.color} />
                    </span>
                    <span className="rp-share">{share}%</span>
                  </button>
                </li>
              );
            })}
          </ul>
        </div>
      )}
    </Panel>
  );
}
