// The canvas with the video and variants dialogs, each opened by a plain
// button, for the browser tests and the encoding benchmark. The page hands
// its modules to the tests through window.videoPage.
import { StrictMode, useState } from 'react';
import { createRoot } from 'react-dom/client';
import '../../../ui/base/fonts.css';
import '../../../ui/base/styles.css';
import { applyInterfaceFonts } from '../../../ui/base/fonts';
import { CanvasStage } from '../../../ui/editor/canvas/CanvasStage';
import { getActiveStage } from '../../../ui/editor/stageHolder';
import { useEditorStore } from '../../../ui/editor/store';
import { presets } from '../../../ui/editor/presets';
import { motionPreset } from '../../../ui/output/video/motion';
import {
  drawAppPreviewFrame,
  drawSocialFrame,
  layerBounds,
  visibleBounds,
} from '../../../ui/output/video/videoCompose';
import { encodeAppPreview, encodeSocialVideo } from '../../../ui/output/video/videoExport';
import { socialContentBox } from '../../../ui/output/video/videoTiming';
import { socialFormats } from '../../../ui/output/video/videoTiming';
import { VariantsDialog } from '../../../ui/output/variants/VariantsDialog';
import { VideoDialog } from '../../../ui/output/video/VideoDialog';
import { nextFrames, pictureUrl } from '../pageHelpers';

function reset() {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
}

const page = {
  store: useEditorStore,
  presets,
  socialFormats,
  getActiveStage,
  pictureUrl,
  nextFrames,
  reset,
  encodeAppPreview,
  encodeSocialVideo,
  compose: { drawAppPreviewFrame, drawSocialFrame, layerBounds, visibleBounds, motionPreset, socialContentBox },
};
declare global {
  interface Window {
    videoPage: typeof page;
  }
}
window.videoPage = page;

function Page() {
  const [video, setVideo] = useState(false);
  const [variants, setVariants] = useState(false);
  return (
    <div style={{ display: 'flex', height: '100vh' }}>
      <aside
        style={{
          width: 160,
          flex: 'none',
          padding: 12,
          display: 'flex',
          flexDirection: 'column',
          gap: 8,
          background: 'var(--bg-1)',
        }}
      >
        <button id="open-video" type="button" className="btn btn-secondary" onClick={() => setVideo(true)}>
          Video
        </button>
        <button id="open-variants" type="button" className="btn btn-secondary" onClick={() => setVariants(true)}>
          Variants
        </button>
      </aside>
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
      <VideoDialog isOpen={video} onClose={() => setVideo(false)} />
      <VariantsDialog isOpen={variants} onClose={() => setVariants(false)} />
    </div>
  );
}

applyInterfaceFonts(document.documentElement);
createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <Page />
  </StrictMode>,
);
