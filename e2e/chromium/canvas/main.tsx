// The canvas on its own page, between stand-ins for the library and the
// inspector, for the browser tests and the benchmark. The page hands its
// modules to the tests through window.canvasPage.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../../../ui/base/fonts.css';
import '../../../ui/base/styles.css';
import { applyInterfaceFonts } from '../../../ui/base/fonts';
import { CanvasStage } from '../../../ui/editor/canvas/CanvasStage';
import { beginDrag, endDrag, type DragPayload } from '../../../ui/editor/dragState';
import { getElementNode } from '../../../ui/editor/nodeRegistry';
import { fitScale } from '../../../ui/editor/nodes/fitScale';
import { renderRotY } from '../../../ui/editor/nodes/rotY';
import { getActiveStage } from '../../../ui/editor/stageHolder';
import { useEditorStore } from '../../../ui/editor/store';
import { presets } from '../../../ui/editor/presets';
import { nextFrames, pictureUrl } from '../pageHelpers';

function startLibraryDrag(payload: DragPayload) {
  const ghost = document.createElement('div');
  ghost.className = 'test-ghost';
  ghost.style.cssText =
    'position:fixed;pointer-events:none;width:40px;height:40px;background:#fff3;transform:translate(-50%,-50%)';
  beginDrag(payload, ghost);
}

// Back to a new project: one empty slide, zoom 1, nothing selected.
function reset() {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
  endDrag();
}

const page = {
  store: useEditorStore,
  presets,
  getActiveStage,
  getElementNode,
  fitScale,
  renderRotY,
  startLibraryDrag,
  endDrag,
  pictureUrl,
  nextFrames,
  reset,
  // The client rectangle of the stage's drawing surface.
  stageRect: () => getActiveStage()!.container().getBoundingClientRect().toJSON() as DOMRect,
};
declare global {
  interface Window {
    canvasPage: typeof page;
  }
}
window.canvasPage = page;

function Page() {
  return (
    <div style={{ display: 'flex', height: '100vh' }}>
      <aside id="library" style={{ width: 240, flex: 'none', background: 'var(--bg-1)' }} />
      <main
        className="canvas-area"
        style={{
          flex: 1,
          minWidth: 0,
          overflow: 'auto',
          display: 'flex',
          justifyContent: 'safe center',
          alignItems: 'safe center',
        }}
      >
        <CanvasStage />
      </main>
      <aside id="inspector" style={{ width: 280, flex: 'none', padding: 16, background: 'var(--bg-1)' }}>
        <input id="field" className="input" defaultValue="caption" />
      </aside>
    </div>
  );
}

// Strict, as the program's own entry renders.
applyInterfaceFonts(document.documentElement);
createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <Page />
  </StrictMode>,
);
