// The charts lab's gallery: 26 hoverable cards over fixed sample data, whatever the real data is.
import { useState, type ReactNode } from 'react';
import {
  Area,
  AreaChart,
  Bar,
  BarChart,
  Cell,
  ComposedChart,
  Line,
  LineChart,
  Pie,
  PieChart,
  PolarAngleAxis,
  PolarGrid,
  Radar,
  RadarChart,
  RadialBar,
  RadialBarChart,
  Tooltip,
  XAxis,
  YAxis,
} from 'recharts';
import { heatLevel } from './chartsLab';

const W = 260;
const H = 130;
const C = ['var(--chart-1)', 'var(--chart-2)', 'var(--chart-3)', 'var(--chart-4)'];
const DAYS = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'];

const week = DAYS.map((day, n) => ({ day, focus: [5.2, 6.1, 4.8, 6.6, 3.9, 1.2, 0.8][n], meetings: [1.5, 2.2, 1.1, 0.8, 2.6, 0, 0][n], breaks: [0.6, 0.7, 0.5, 0.9, 0.8, 0.2, 0.1][n] }));
const hours = Array.from({ length: 10 }, (_, n) => ({ hour: `${8 + n}:00`, focus: [20, 42, 55, 48, 30, 26, 44, 51, 38, 22][n], switches: [3, 5, 2, 4, 9, 7, 3, 2, 6, 8][n] }));
const apps = [
  { name: 'Code', value: 190 },
  { name: 'Figma', value: 120 },
  { name: 'Browser', value: 95 },
  { name: 'Slack', value: 40 },
];
const skills = ['Focus', 'Flow', 'Planning', 'Breaks', 'Consistency', 'Recovery'].map((skill, n) => ({ skill, you: [82, 64, 71, 55, 78, 60][n], team: [70, 58, 66, 62, 69, 57][n] }));
const heat = DAYS.map((day, d) => ({ day, cells: Array.from({ length: 12 }, (_, h) => Math.round(Math.abs(Math.sin((d + 1) * (h + 2))) * 60)) }));
const heatMax = Math.max(...heat.flatMap((row) => row.cells));

function GalleryCard({ title, children }: { title: string; children: ReactNode }) {
  return (
    <figure className="lab-gallery-card" aria-label={title}>
      <figcaption>{title}</figcaption>
      {children}
    </figure>
  );
}

const tip = <Tooltip wrapperClassName="lab-tooltip" />;

function HoverBars({ data, unit }: { data: Array<{ label: string; value: number }>; unit: string }) {
  const [hover, setHover] = useState<number | null>(null);
  const max = Math.max(...data.map((d) => d.value));
  return (
    <div className="lab-hover-bars">
      {data.map((d, n) => (
        <div key={d.label} className="lab-hover-bar" onMouseEnter={() => setHover(n)} onMouseLeave={() => setHover(null)}>
          <span>{d.label}</span>
          <i style={{ width: `${(d.value / max) * 100}%` }} />
        </div>
      ))}
      <p className="lab-detail" role={hover === null ? undefined : 'tooltip'}>
        {hover === null ? '\u00a0' : `${data[hover].label}: ${data[hover].value}${unit}`}
      </p>
    </div>
  );
}

export function ChartsGallery() {
  const [cell, setCell] = useState<string | null>(null);
  return (
    <section className="lab-gallery" aria-labelledby="charts-gallery-title">
      <p className="dev-eyebrow">Charts Library</p>
      <h2 id="charts-gallery-title">Interactive chart arsenal in Zendaro style.</h2>
      <p className="dev-notice">All charts are live and hoverable with sample data for fast visual iteration.</p>
      <div className="lab-gallery-grid">
        <GalleryCard title="Current Session">
          <RadialBarChart width={W} height={H} innerRadius="70%" outerRadius="100%" data={[{ name: 'Session', value: 68, fill: C[0] }]} startAngle={90} endAngle={-270}>
            <RadialBar dataKey="value" background isAnimationActive={false} />
            {tip}
          </RadialBarChart>
        </GalleryCard>
        <GalleryCard title="Website Redesign">
          <AreaChart width={W} height={H} data={week}>
            <XAxis dataKey="day" fontSize={10} />
            <Area dataKey="focus" stroke={C[0]} fill={C[0]} fillOpacity={0.25} isAnimationActive={false} />
            {tip}
          </AreaChart>
        </GalleryCard>
        <GalleryCard title="Top Applications">
          <BarChart width={W} height={H} data={apps} layout="vertical">
            <XAxis type="number" hide />
            <YAxis type="category" dataKey="name" width={60} fontSize={10} />
            <Bar dataKey="value" fill={C[1]} isAnimationActive={false} />
            {tip}
          </BarChart>
        </GalleryCard>
        <GalleryCard title="Billable Clarity">
          <PieChart width={W} height={H}>
            <Pie data={[{ name: 'Billable', value: 72 }, { name: 'Non-billable', value: 28 }]} dataKey="value" innerRadius={34} outerRadius={52} isAnimationActive={false}>
              <Cell fill={C[0]} />
              <Cell fill={C[3]} />
            </Pie>
            {tip}
          </PieChart>
        </GalleryCard>
        <GalleryCard title="Peak Focus Window">
          <BarChart width={W} height={H} data={hours}>
            <XAxis dataKey="hour" fontSize={10} />
            <Bar dataKey="focus" isAnimationActive={false}>
              {hours.map((h, n) => (
                <Cell key={h.hour} fill={n === 2 ? C[0] : C[3]} />
              ))}
            </Bar>
            {tip}
          </BarChart>
        </GalleryCard>
        <GalleryCard title="Context Switching">
          <LineChart width={W} height={H} data={hours}>
            <XAxis dataKey="hour" fontSize={10} />
            <Line dataKey="switches" stroke={C[2]} dot={false} isAnimationActive={false} />
            {tip}
          </LineChart>
        </GalleryCard>
        <GalleryCard title="Friday Energy Dip">
          <HoverBars data={week.map((d) => ({ label: d.day, value: d.focus }))} unit="h" />
        </GalleryCard>
        <GalleryCard title="Glowing Line Chart">
          <LineChart width={W} height={H} data={week}>
            <XAxis dataKey="day" fontSize={10} />
            <Line dataKey="focus" stroke={C[0]} strokeWidth={3} className="lab-glow" dot={false} isAnimationActive={false} />
            {tip}
          </LineChart>
        </GalleryCard>
        <GalleryCard title="Pinging Dot Chart">
          <LineChart width={W} height={H} data={week}>
            <XAxis dataKey="day" fontSize={10} />
            <Line dataKey="meetings" stroke={C[1]} dot={{ r: 4, className: 'lab-ping' }} isAnimationActive={false} />
            {tip}
          </LineChart>
        </GalleryCard>
        <GalleryCard title="Number Dot Chart">
          <LineChart width={W} height={H} data={week}>
            <XAxis dataKey="day" fontSize={10} />
            <Line dataKey="focus" stroke={C[2]} dot={{ r: 5 }} label={{ position: 'top', fontSize: 9 }} isAnimationActive={false} />
            {tip}
          </LineChart>
        </GalleryCard>
        <GalleryCard title="Triple Line Chart">
          <LineChart width={W} height={H} data={week}>
            <XAxis dataKey="day" fontSize={10} />
            <Line dataKey="focus" stroke={C[0]} dot={false} isAnimationActive={false} />
            <Line dataKey="meetings" stroke={C[1]} dot={false} isAnimationActive={false} />
            <Line dataKey="breaks" stroke={C[2]} dot={false} isAnimationActive={false} />
            {tip}
          </LineChart>
        </GalleryCard>
        <GalleryCard title="Smooth Area Chart">
          <AreaChart width={W} height={H} data={hours}>
            <XAxis dataKey="hour" fontSize={10} />
            <Area type="monotone" dataKey="focus" stroke={C[1]} fill={C[1]} fillOpacity={0.3} isAnimationActive={false} />
            {tip}
          </AreaChart>
        </GalleryCard>
        <GalleryCard title="Stacked Area Chart">
          <AreaChart width={W} height={H} data={week}>
            <XAxis dataKey="day" fontSize={10} />
            <Area dataKey="focus" stackId="1" stroke={C[0]} fill={C[0]} isAnimationActive={false} />
            <Area dataKey="meetings" stackId="1" stroke={C[1]} fill={C[1]} isAnimationActive={false} />
            <Area dataKey="breaks" stackId="1" stroke={C[2]} fill={C[2]} isAnimationActive={false} />
            {tip}
          </AreaChart>
        </GalleryCard>
        <GalleryCard title="Gradient Bar Chart">
          <BarChart width={W} height={H} data={week}>
            <defs>
              <linearGradient id="lab-gradient" x1="0" y1="0" x2="0" y2="1">
                <stop offset="0%" stopColor={C[0]} />
                <stop offset="100%" stopColor={C[1]} stopOpacity={0.4} />
              </linearGradient>
            </defs>
            <XAxis dataKey="day" fontSize={10} />
            <Bar dataKey="focus" fill="url(#lab-gradient)" isAnimationActive={false} />
            {tip}
          </BarChart>
        </GalleryCard>
        <GalleryCard title="Grouped Bars">
          <BarChart width={W} height={H} data={week}>
            <XAxis dataKey="day" fontSize={10} />
            <Bar dataKey="focus" fill={C[0]} isAnimationActive={false} />
            <Bar dataKey="meetings" fill={C[1]} isAnimationActive={false} />
            {tip}
          </BarChart>
        </GalleryCard>
        <GalleryCard title="Stacked Bars">
          <BarChart width={W} height={H} data={week}>
            <XAxis dataKey="day" fontSize={10} />
            <Bar dataKey="focus" stackId="s" fill={C[0]} isAnimationActive={false} />
            <Bar dataKey="meetings" stackId="s" fill={C[1]} isAnimationActive={false} />
            <Bar dataKey="breaks" stackId="s" fill={C[2]} isAnimationActive={false} />
            {tip}
          </BarChart>
        </GalleryCard>
        <GalleryCard title="Composed Chart">
          <ComposedChart width={W} height={H} data={week}>
            <XAxis dataKey="day" fontSize={10} />
            <Bar dataKey="focus" fill={C[3]} isAnimationActive={false} />
            <Line dataKey="meetings" stroke={C[0]} isAnimationActive={false} />
            {tip}
          </ComposedChart>
        </GalleryCard>
        <GalleryCard title="Context Switch Rate">
          <AreaChart width={W} height={H} data={hours}>
            <XAxis dataKey="hour" fontSize={10} />
            <Area type="step" dataKey="switches" stroke={C[2]} fill={C[2]} fillOpacity={0.2} isAnimationActive={false} />
            {tip}
          </AreaChart>
        </GalleryCard>
        <GalleryCard title="Donut Chart">
          <PieChart width={W} height={H}>
            <Pie data={apps} dataKey="value" nameKey="name" innerRadius={36} outerRadius={54} isAnimationActive={false}>
              {apps.map((a, n) => (
                <Cell key={a.name} fill={C[n]} />
              ))}
            </Pie>
            {tip}
          </PieChart>
        </GalleryCard>
        <GalleryCard title="Pie Chart">
          <PieChart width={W} height={H}>
            <Pie data={apps} dataKey="value" nameKey="name" outerRadius={54} isAnimationActive={false}>
              {apps.map((a, n) => (
                <Cell key={a.name} fill={C[n]} />
              ))}
            </Pie>
            {tip}
          </PieChart>
        </GalleryCard>
        <GalleryCard title="Radar Chart">
          <RadarChart width={W} height={H} data={skills} outerRadius={48}>
            <PolarGrid />
            <PolarAngleAxis dataKey="skill" fontSize={9} />
            <Radar dataKey="you" stroke={C[0]} fill={C[0]} fillOpacity={0.35} isAnimationActive={false} />
            {tip}
          </RadarChart>
        </GalleryCard>
        <GalleryCard title="Radar Chart (Dual)">
          <RadarChart width={W} height={H} data={skills} outerRadius={48}>
            <PolarGrid />
            <PolarAngleAxis dataKey="skill" fontSize={9} />
            <Radar dataKey="you" stroke={C[0]} fill={C[0]} fillOpacity={0.3} isAnimationActive={false} />
            <Radar dataKey="team" stroke={C[1]} fill={C[1]} fillOpacity={0.2} isAnimationActive={false} />
            {tip}
          </RadarChart>
        </GalleryCard>
        <GalleryCard title="Radial Progress">
          <RadialBarChart width={W} height={H} innerRadius="60%" outerRadius="90%" data={[{ name: 'Goal', value: 82, fill: C[1] }]} startAngle={180} endAngle={0}>
            <RadialBar dataKey="value" background isAnimationActive={false} />
            {tip}
          </RadialBarChart>
        </GalleryCard>
        <GalleryCard title="Radial Rings">
          <RadialBarChart width={W} height={H} innerRadius="25%" outerRadius="100%" data={apps.map((a, n) => ({ ...a, fill: C[n] }))}>
            <RadialBar dataKey="value" background isAnimationActive={false} />
            {tip}
          </RadialBarChart>
        </GalleryCard>
        <GalleryCard title="Sparkline">
          <LineChart width={W} height={60} data={hours}>
            <Line dataKey="focus" stroke={C[0]} dot={false} isAnimationActive={false} />
            {tip}
          </LineChart>
        </GalleryCard>
        <GalleryCard title="Heatmap">
          <div className="lab-heatmap" onMouseLeave={() => setCell(null)}>
            {heat.map((row) => (
              <div key={row.day} className="lab-heatmap__row">
                <span>{row.day}</span>
                {row.cells.map((value, h) => (
                  <i
                    key={h}
                    className={`lab-heat lab-heat--${heatLevel(heatMax > 0 ? value / heatMax : 0)}`}
                    onMouseEnter={() => setCell(`${row.day} ${8 + h}:00 · ${value}m`)}
                  />
                ))}
              </div>
            ))}
            <p className="lab-detail" role={cell ? 'tooltip' : undefined}>
              {cell ?? '\u00a0'}
            </p>
          </div>
        </GalleryCard>
      </div>
    </section>
  );
}
