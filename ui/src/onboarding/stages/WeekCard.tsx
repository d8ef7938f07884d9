// The daily and weekly goal the working hours give, with a bar per weekday.
import type { CSSProperties } from 'react';
import { SceneStage } from '../kit/illustrations';
import type { JourneyAnswers } from '../model/answers';
import { weekCardText } from './stageTexts';

export function WeekCard({ answers }: { answers: JourneyAnswers }) {
  const text = weekCardText(answers);
  return (
    <SceneStage scene="schedule" className="ob-stage">
      <div className="ob-stage__card ob-week">
        <span className="ob-stage__muted">Your daily goal</span>
        <strong className="ob-week__goal">{text.goal}</strong>
        <span className="ob-week__total">{text.week}</span>
        <div className="ob-week__bars">
          {text.bars.map((bar, index) => (
            <span key={index} className="ob-week__day">
              <span className="ob-week__bar">
                <span className="ob-week__fill" style={{ height: `${bar.fill * 100}%`, transitionDelay: `${index * 40}ms` } as CSSProperties} />
              </span>
              <span className="ob-week__letter">{bar.letter}</span>
            </span>
          ))}
        </div>
        <p className="ob-stage__muted">Your working hours set the goal. Change them any time.</p>
      </div>
    </SceneStage>
  );
}
