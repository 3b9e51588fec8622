import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { flushAutosave, holdAutosave } from './autosave';
import { FrameErrorBoundary } from './FrameErrorBoundary';
import '../base/fonts.css';
import '../base/styles.css';
import { applyInterfaceFonts } from '../base/fonts';
import { beforeWindowCloses } from '../base/native';

applyInterfaceFonts(document.documentElement);
// A change made just before the window closes is still written; when that
// write fails the window stays once, showing it.
beforeWindowCloses(flushAutosave);
createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <FrameErrorBoundary onError={holdAutosave}>
      <App />
    </FrameErrorBoundary>
  </StrictMode>,
);
