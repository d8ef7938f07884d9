// The candle lab: the three global offsets that place the wick and flame over the wax, with all
// twelve stages drawn live. The offsets are the product's own: the provider keeps them on this
// device, shares them with the other windows and writes them to the profile.
import { BurnedCandle } from '../../../components/CandleArt';
import { useDebugControls } from '../../../services/debug/DebugProvider';
import type { DevPageViewProps } from '../DevPage';
import { LAB_STAGES, OFFSET_CONTROLS, OFFSET_MAX, OFFSET_MIN, PREVIEW_WIDTH, offsetValue } from './candleLab';
import './candleLab.css';

export default function CandleLabPage({ onNavigate }: DevPageViewProps) {
  const { candleGlobalTuning: tuning, setCandleGlobalTuning, resetCandleGlobalTuning } = useDebugControls();
  const change = (key: keyof typeof tuning, text: string) => {
    const value = offsetValue(text);
    if (value !== null) setCandleGlobalTuning({ [key]: value });
  };
  return (
    <section className="dev-lab" aria-labelledby="candle-lab-title">
      <header className="dev-debug__head">
        <div>
          <h1 id="candle-lab-title">Zendaro Lab</h1>
          <p>Adjust the wick and flame container Y per stage. Preview boxes are fixed size so the panel never shifts.</p>
        </div>
        <button type="button" className="dev-button" onClick={() => onNavigate('dashboard')}>
          Back to Dashboard
        </button>
      </header>
      <div className="lab-bar">
        <strong>Global offsets (all screens)</strong>
        <button type="button" className="dev-button" onClick={resetCandleGlobalTuning}>
          Reset offsets
        </button>
      </div>
      <div className="lab-bar lab-controls" role="group" aria-label="Global offsets">
        <strong>Global offsets</strong>
        {OFFSET_CONTROLS.map(({ key, label }) => (
          <div key={key} className="lab-control">
            <label htmlFor={`lab-${key}`}>{label}</label>
            <input
              type="range"
              aria-label={`${label} slider`}
              min={OFFSET_MIN}
              max={OFFSET_MAX}
              step={1}
              value={tuning[key]}
              onChange={(e) => change(key, e.target.value)}
            />
            <input id={`lab-${key}`} type="number" min={OFFSET_MIN} max={OFFSET_MAX} step={1} value={tuning[key]} onChange={(e) => change(key, e.target.value)} />
          </div>
        ))}
      </div>
      <ul className="lab-stages" aria-label="Candle stages">
        {LAB_STAGES.map((stage) => (
          <li key={stage} className="lab-stage">
            <div className="lab-stage__box">
              <BurnedCandle
                stage={stage}
                width={PREVIEW_WIDTH}
                isActive
                animate
                combinedOffset={tuning.combinedOffset}
                wickOffset={tuning.wickOffset}
                flameOffset={tuning.flameOffset}
              />
            </div>
            <span>Stage {stage}</span>
          </li>
        ))}
      </ul>
    </section>
  );
}
