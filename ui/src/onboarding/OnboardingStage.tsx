// The picture beside the journey's panel. Until the product showcase plays here, it is the
// showcase's opening scene held still: a tracking card with its candle.
import { Icon } from '../components/Icon';

export function OnboardingStage() {
  return (
    <div className="onboarding-stage" aria-hidden="true" data-scene="start">
      <p className="onboarding-stage__heading">
        One click to <em>start.</em>
      </p>
      <div className="onboarding-stage__card">
        <div className="onboarding-stage__project">
          <span className="onboarding-stage__dot" />
          <span>Personal Projects</span>
          <Icon name="chevron-down" size={14} />
        </div>
        <div className="onboarding-stage__candle">
          <span className="onboarding-stage__flame" />
          <span className="onboarding-stage__wick" />
          <span className="onboarding-stage__wax" />
        </div>
        <p className="onboarding-stage__label">Total hours today</p>
        <p className="onboarding-stage__time">0h 42m 00s</p>
        <p className="onboarding-stage__status">
          <span className="onboarding-stage__pulse" />
          Tracking
        </p>
        <div className="onboarding-stage__row">
          <span><Icon name="flame" size={14} /> Focus 50m</span>
          <span><Icon name="coffee" size={14} /> Break 10m</span>
        </div>
      </div>
    </div>
  );
}
