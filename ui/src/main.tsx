import '@fontsource/poppins/400.css';
import '@fontsource/poppins/500.css';
import '@fontsource/poppins/600.css';
import '@fontsource/instrument-serif/400.css';
import '@fontsource/instrument-serif/400-italic.css';
import './app/app.css';
import { boot } from './app/boot/boot';

const container = document.getElementById('root');
if (container) boot(container);
