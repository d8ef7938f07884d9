// Where the person came from, as that place would show the link to Zendaro.
import { Icon } from '../../components/Icon';
import { BrandLogo, hasBrandLogo } from '../kit/BrandLogo';
import { IconTile } from '../kit/controls';
import { Caption, SceneStage } from '../kit/illustrations';
import { SOURCE_CHOICES } from '../model/choices';
import type { JourneyAnswers } from '../model/answers';
import { AppMark, siteAddress } from './AppMark';
import { sourceSceneText } from './stageTexts';

function Snippet({ source }: { source: JourneyAnswers['source'] }) {
  const { snippet, texts } = sourceSceneText(source);
  switch (snippet) {
    case 'message':
      return <p className="ob-stage__bubble">{texts[0]}</p>;
    case 'search':
      return <p className="ob-stage__search"><Icon name="search" size={14} /> {texts[0]}</p>;
    case 'video':
    case 'tall-video':
      return <span className={`ob-stage__video is-${snippet}`}><Icon name="play" size={18} /></span>;
    case 'upvote':
      return <span className="ob-stage__upvote"><Icon name="chevron-up" size={14} /> {texts[0]}</span>;
    case 'chat':
      return (
        <>
          <p className="ob-stage__bubble is-mine">{texts[0]}</p>
          <p className="ob-stage__bubble">{texts[1]}</p>
        </>
      );
    case 'mail':
      return (
        <p className="ob-stage__mail"><strong>{texts[0]}</strong><span>{texts[1]}</span></p>
      );
    case 'lines':
      return <span className="ob-stage__lines"><span /><span /></span>;
    default:
      return null;
  }
}

export function SourceScene({ source }: { source: JourneyAnswers['source'] }) {
  const text = sourceSceneText(source);
  const choice = SOURCE_CHOICES.find((item) => item.id === source);
  let mark = <AppMark />;
  if (choice && 'icon' in choice) mark = <IconTile icon={choice.icon} tone={choice.tone} size={14} />;
  else if (choice && hasBrandLogo(choice.id)) mark = <BrandLogo id={choice.id} />;
  return (
    <SceneStage scene="source" className="ob-stage">
      <div className="ob-stage__column">
        <div className="ob-stage__card" data-source={source || 'none'}>
          <div className="ob-stage__head">
            {mark}
            <span className="ob-stage__name">{choice ? choice.label : siteAddress()}</span>
            <span className="ob-stage__kind">{text.kind}</span>
          </div>
          <div className="ob-stage__snippet" key={source}><Snippet source={source} /></div>
          <div className="ob-stage__link">
            <AppMark size={28} />
            <span className="ob-stage__link-text">
              <strong>Zendaro</strong>
              <span>Time tracking that follows your work.</span>
              <span className="ob-stage__muted">{siteAddress()}</span>
            </span>
          </div>
        </div>
        <Caption>{text.caption}</Caption>
      </div>
    </SceneStage>
  );
}
