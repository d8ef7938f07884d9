import '@fontsource/poppins/400.css';
import '@fontsource/poppins/500.css';
import '@fontsource/poppins/600.css';
import '../app/app.css';
import '../newlook/shell/newlook.css';
import './onboardingTimeline.css';
import { createRoot } from 'react-dom/client';
import { OnboardingTimelineFrame } from './OnboardingTimelineFrame';

const container = document.getElementById('root');
if (container) createRoot(container).render(<OnboardingTimelineFrame />);
