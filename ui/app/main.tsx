import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { flushAutosave, holdAutosave } from './autosave';
import { FrameErrorBoundary } from './FrameErrorBoundary';
import '../base/fonts.css';
import '../base/styles.css';
import { applyInterfaceFonts } from '../base/fonts';
import { beforeWindowCloses, isDesktop } from '../base/native';

applyInterfaceFonts(document.documentElement);
// A change made just before the window closes is still written; when that
// write fails the window stays once, showing it.
beforeWindowCloses(flushAutosave);
// The web view's own menu holds nothing for this page outside a text field
// (the shell leaves it only the editing actions, and the inspector's entry
// while that is on). Cancelled here, the web view never sets about opening
// one, and the button's release reaches the page: over the canvas, with the
// pointer resting there, the web view's attempt at an empty menu now and
// then took it.
if (isDesktop)
  document.addEventListener('contextmenu', (event) => {
    const target = event.target instanceof Element ? event.target : null;
    if (!target?.closest('input, textarea, [contenteditable]:not([contenteditable="false"])')) event.preventDefault();
  });
createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <FrameErrorBoundary onError={holdAutosave}>
      <App />
    </FrameErrorBoundary>
  </StrictMode>,
);
