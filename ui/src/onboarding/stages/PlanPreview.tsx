// A planned task beside the time it took, marked with the person's planner.
import { BrandLogo, hasBrandLogo } from '../kit/BrandLogo';
import { IconTile } from '../kit/controls';
import { Caption, SceneStage } from '../kit/illustrations';
import type { JourneyAnswers } from '../model/answers';

export function PlanPreview({ planner }: { planner: JourneyAnswers['planner'] }) {
  const brand = planner !== '' && planner !== 'nothing' && planner !== 'paper' && hasBrandLogo(planner);
  return (
    <SceneStage scene="planner" className="ob-stage">
      <div className="ob-stage__column">
        <div className="ob-stage__card ob-plan">
          <span className="ob-soon">Coming later</span>
          <div className="ob-stage__head">
            {brand ? <BrandLogo id={planner} /> : <IconTile icon="list-checks" tone="accent" size={14} />}
            <strong>Homepage redesign</strong>
          </div>
          <p className="ob-plan__bar"><span>Planned</span><span className="ob-plan__fill" style={{ width: '60%' }} /><span>2h</span></p>
          <p className="ob-plan__bar"><span>Tracked</span><span className="ob-plan__fill is-tracked" style={{ width: '70%' }} /><span>2h 20m</span></p>
        </div>
        <Caption>Your plan beside the time it really took.</Caption>
      </div>
    </SceneStage>
  );
}
