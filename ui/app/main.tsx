import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { holdAutosave } from './autosave';
import { FrameErrorBoundary } from './FrameErrorBoundary';
import '../base/fonts.css';
import '../base/styles.css';
import { applyInterfaceFonts } from '../base/fonts';

applyInterfaceFonts(document.documentElement);
createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <FrameErrorBoundary onError={holdAutosave}>
      <App />
    </FrameErrorBoundary>
  </StrictMode>,
);
