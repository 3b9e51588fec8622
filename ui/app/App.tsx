// The one window: top bar, library, canvas with the slides strip, inspector,
// and every top-level dialog, whose open flags live here.

import { useCallback, useEffect, useState } from 'react';
import { Inspector } from '../editor/inspector/Inspector';
import type { HydrateInput } from '../editor/model';
import { SlidesStrip } from '../editor/slides/SlidesStrip';
import { useEditorStore } from '../editor/store';
import { outputRunning, whenNoOutputRuns } from '../editor/outputRun';
import {
  AutosaveNotice,
  CanvasArea,
  CanvasStage,
  CredentialsDialog,
  KeptSessionNotice,
  LibrarySidebar,
  LocalesDialog,
  PublishDialog,
  ReloadNotice,
  RestoreDialog,
  SaveTemplateButton,
  SettingsDialog,
  startupServices,
  TemplatesDialog,
  TopBar,
  UpdateBanner,
  useAutosaveTrouble,
  VideoDialog,
} from './frameParts';
import { isDesktop } from '../base/native';
import type { KeptSession } from './autosave';
import { runStartup } from './startup';
import './frame.css';

const ignore = () => {};

export function App() {
  const [templatesOpen, setTemplatesOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [credentialsOpen, setCredentialsOpen] = useState(false);
  const [videoOpen, setVideoOpen] = useState(false);
  const [publishOpen, setPublishOpen] = useState(false);
  const [restoreOffer, setRestoreOffer] = useState<HydrateInput | null>(null);
  // The shell loaded the page again after its process ended: said once,
  // beside the restore offer or on its own.
  const [reloaded, setReloaded] = useState(false);
  const [kept, setKept] = useState<KeptSession | null>(null);
  // Taken at every start, so that a note left by a program that was closed
  // or killed is not told after some later reload.
  const [stoppedExport] = useState(startupServices.takeStoppedExport);
  const trouble = useAutosaveTrouble();

  useEffect(() => runStartup(startupServices, setRestoreOffer, () => setReloaded(true), setKept), []);

  const openTemplates = useCallback(() => setTemplatesOpen(true), []);
  const openSettings = useCallback(() => setSettingsOpen(true), []);
  const openVideo = useCallback(() => setVideoOpen(true), []);
  const openPublish = useCallback(() => setPublishOpen(true), []);
  const openCredentials = useCallback(() => setCredentialsOpen(true), []);
  const closeTemplates = useCallback(() => setTemplatesOpen(false), []);
  const closeSettings = useCallback(() => setSettingsOpen(false), []);
  const closeCredentials = useCallback(() => setCredentialsOpen(false), []);
  const closeVideo = useCallback(() => setVideoOpen(false), []);
  const closePublish = useCallback(() => setPublishOpen(false), []);
  const closeReloadNotice = useCallback(() => setReloaded(false), []);
  const closeKeptNotice = useCallback(() => setKept(null), []);

  // Hydrating before the automatic save subscribes keeps the restore itself
  // from counting as a change to save. An export started from the keyboard
  // behind the offer draws the project it started on to its end first.
  const restore = () => {
    const offer = restoreOffer;
    setRestoreOffer(null);
    setReloaded(false);
    const land = () => {
      if (offer) useEditorStore.getState().hydrate(offer);
      startupServices.startAutosave();
    };
    if (outputRunning()) void whenNoOutputRuns().then(land);
    else land();
  };
  const discard = () => {
    setRestoreOffer(null);
    setReloaded(false);
    void startupServices.discardAutosave().catch(ignore);
    startupServices.startAutosave();
  };

  return (
    <div className="app" data-runtime={isDesktop ? 'desktop' : 'web'}>
      <TopBar
        onOpenTemplates={openTemplates}
        onOpenSettings={openSettings}
        onOpenVideo={openVideo}
        onOpenPublish={openPublish}
        localesDialog={LocalesDialog}
      />
      <div className="workspace">
        <LibrarySidebar />
        <div className="center-area">
          <CanvasArea>
            <CanvasStage />
          </CanvasArea>
          <SlidesStrip saveTemplateButton={<SaveTemplateButton />} />
        </div>
        <Inspector />
      </div>
      <TemplatesDialog isOpen={templatesOpen} onClose={closeTemplates} />
      <SettingsDialog isOpen={settingsOpen} onClose={closeSettings} onOpenCredentials={openCredentials} />
      <CredentialsDialog isOpen={credentialsOpen} onClose={closeCredentials} />
      <VideoDialog isOpen={videoOpen} onClose={closeVideo} />
      <PublishDialog isOpen={publishOpen} onClose={closePublish} />
      <RestoreDialog
        isOpen={restoreOffer !== null}
        reloaded={reloaded}
        stoppedExport={stoppedExport}
        onRestore={restore}
        onDiscard={discard}
      />
      {((reloaded && restoreOffer === null) || kept || trouble) && (
        <div className="frame-notices">
          <ReloadNotice
            isOpen={reloaded && restoreOffer === null}
            stoppedExport={stoppedExport}
            onClose={closeReloadNotice}
          />
          <KeptSessionNotice kept={kept} onClose={closeKeptNotice} />
          <AutosaveNotice trouble={trouble} />
        </div>
      )}
      <UpdateBanner />
    </div>
  );
}
