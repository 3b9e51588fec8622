// The strip across the top of the window: project commands, the store size,
// the dialogs of the project, and the image exports with their shortcuts.

import { useEffect, useRef, useState, type ComponentType } from 'react';
import { presets, type Platform, type Preset } from '../editor/presets';
import { useEditorStore } from '../editor/store';
import { useTranslation } from '../base/i18n/useTranslation';
import { Icon } from '../base/primitives/Icon';
import { Tooltip } from '../base/primitives/Tooltip';
import { openProject, saveProject } from '../editor/projectFile';
import { exportAll, exportCurrentSize } from '../output/export/exportImages';
import { errorText } from '../base/errorText';
import { anyExportBusy, useExportStatus } from '../output/export/exportStatus';
import { VariantsDialog } from '../output/variants/VariantsDialog';
import './topbar.css';

export interface TopBarProps {
  onOpenTemplates(): void;
  onOpenSettings(): void;
  onOpenVideo(): void;
  onOpenPublish(): void;
  // The project languages dialog, which the frame hands down.
  localesDialog: ComponentType<{ isOpen: boolean; onClose(): void }>;
}

// A failed project save or open shows its error where a failed export does.
function reportFailure(action: () => Promise<unknown>) {
  useExportStatus.setState({ error: null });
  void action().catch((error) => useExportStatus.setState({ error: errorText(error) }));
}
const run = (action: () => Promise<unknown>) => () => reportFailure(action);

function isEditable(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' || target.isContentEditable;
}

export function topBarKeyHandler(event: KeyboardEvent) {
  if (isEditable(document.activeElement)) return;
  if (!event.ctrlKey && !event.metaKey) return;
  const key = event.key.toLowerCase();
  if (key === 'e') {
    event.preventDefault();
    if (anyExportBusy()) return;
    void (event.shiftKey ? exportAll() : exportCurrentSize());
  } else if (key === 's' && !event.shiftKey) {
    event.preventDefault();
    reportFailure(saveProject);
  } else if (key === 'o' && !event.shiftKey) {
    event.preventDefault();
    reportFailure(openProject);
  }
}

// One group per platform, in the order the platforms first appear.
function presetGroups(): Array<[Platform, Preset[]]> {
  const groups = new Map<Platform, Preset[]>();
  for (const p of presets) groups.set(p.platform, [...(groups.get(p.platform) ?? []), p]);
  return [...groups];
}

export function TopBar({
  onOpenTemplates,
  onOpenSettings,
  onOpenVideo,
  onOpenPublish,
  localesDialog: LocalesDialog,
}: TopBarProps) {
  const t = useTranslation();
  const preset = useEditorStore((s) => s.preset);
  const canUndo = useEditorStore((s) => s.canUndo);
  const canRedo = useEditorStore((s) => s.canRedo);
  const localeCount = useEditorStore((s) => s.projectLocales.length);
  const variantCount = useEditorStore((s) => s.variants.length);
  const previewingVariant = useEditorStore((s) => s.exportVariant !== null);
  const { exportBusy, exportAllBusy, progress, error, lackingScreenshot } = useExportStatus();
  const [exportMenuOpen, setExportMenuOpen] = useState(false);
  const [localesOpen, setLocalesOpen] = useState(false);
  const [variantsOpen, setVariantsOpen] = useState(false);
  const split = useRef<HTMLDivElement>(null);

  useEffect(() => {
    document.addEventListener('keydown', topBarKeyHandler);
    return () => document.removeEventListener('keydown', topBarKeyHandler);
  }, []);

  useEffect(() => {
    if (!exportMenuOpen) return;
    const onPress = (e: MouseEvent) => {
      if (!split.current?.contains(e.target as Node)) setExportMenuOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [exportMenuOpen]);

  const reported = error !== null || lackingScreenshot > 0;
  useEffect(() => {
    if (!reported) return;
    const dismiss = () => useExportStatus.setState({ error: null, lackingScreenshot: 0 });
    document.addEventListener('mousedown', dismiss);
    return () => document.removeEventListener('mousedown', dismiss);
  }, [reported]);

  const choosePreset = (id: string) => {
    const chosen = presets.find((p) => p.id === id);
    if (chosen) useEditorStore.getState().setPreset(chosen);
  };
  const platformName = t(`platform.${preset.platform}` as 'platform.ios');

  return (
    <>
      <header className="topbar">
        <div className="topbar-left">
          <div className="brand">
            <span className="brand-logo">
              <Icon name="sparkle" size={14} />
            </span>
            <span className="brand-name">Tavro</span>
          </div>
          <Tooltip label={t('toolbar.tip.save')} shortcut="⌘S">
            <button type="button" className="icon-btn" aria-label={t('toolbar.tip.save')} onClick={run(saveProject)}>
              <Icon name="save" />
            </button>
          </Tooltip>
          <Tooltip label={t('toolbar.tip.load')} shortcut="⌘O">
            <button type="button" className="icon-btn" aria-label={t('toolbar.tip.load')} onClick={run(openProject)}>
              <Icon name="folder" />
            </button>
          </Tooltip>
          <span className="divider-v" />
          <Tooltip label={t('toolbar.tip.undo')} shortcut="⌘Z">
            <button
              type="button"
              className="icon-btn"
              aria-label={t('toolbar.tip.undo')}
              disabled={!canUndo}
              onClick={() => useEditorStore.getState().undo()}
            >
              <Icon name="undo" />
            </button>
          </Tooltip>
          <Tooltip label={t('toolbar.tip.redo')} shortcut="⌘⇧Z">
            <button
              type="button"
              className="icon-btn"
              aria-label={t('toolbar.tip.redo')}
              disabled={!canRedo}
              onClick={() => useEditorStore.getState().redo()}
            >
              <Icon name="redo" />
            </button>
          </Tooltip>
        </div>

        <div className="topbar-center">
          <select
            className="preset-select"
            value={preset.id}
            title={t('toolbar.tip.presetSelect')}
            onChange={(e) => choosePreset(e.target.value)}
          >
            {presetGroups().map(([platform, list]) => (
              <optgroup key={platform} label={t(`platform.${platform}` as 'platform.ios')}>
                {list.map((p) => (
                  <option key={p.id} value={p.id}>
                    {p.label}
                  </option>
                ))}
              </optgroup>
            ))}
          </select>
          <span className="preset-dims">
            {preset.exportWidth} × {preset.exportHeight} px
          </span>
        </div>

        <div className="topbar-right">
          <Tooltip label={t('toolbar.tip.browse')}>
            <button type="button" className="btn btn-ghost" onClick={onOpenTemplates}>
              <Icon name="layout" size={15} />
              {t('toolbar.templates')}
            </button>
          </Tooltip>
          <Tooltip label={t('locales.tip')}>
            <button
              type="button"
              className="btn btn-ghost"
              aria-label={t('locales.tip')}
              data-action="locales"
              onClick={() => setLocalesOpen(true)}
            >
              <Icon name="globe" size={15} />
              {localeCount > 0 ? localeCount : null}
            </button>
          </Tooltip>
          <Tooltip label={t('variants.tip')}>
            <button
              type="button"
              className={previewingVariant ? 'btn btn-secondary' : 'btn btn-ghost'}
              aria-label={t('variants.tip')}
              data-action="variants"
              onClick={() => setVariantsOpen(true)}
            >
              <Icon name="layers" size={15} />
              {variantCount > 0 ? variantCount + 1 : null}
            </button>
          </Tooltip>
          <Tooltip label={t('toolbar.tip.publish')}>
            <button type="button" className="btn btn-secondary" onClick={onOpenPublish}>
              <Icon name="uploadCloud" size={15} />
              {t('toolbar.publish')}
            </button>
          </Tooltip>

          <div className="split" ref={split}>
            <Tooltip label={t('toolbar.tip.exportAll', { platform: platformName })} shortcut="⌘⇧E">
              <button
                type="button"
                className="btn btn-primary"
                data-action="export-all"
                disabled={exportAllBusy}
                onClick={() => void exportAll()}
              >
                <Icon name="download" size={15} />
                {exportAllBusy ? t('toolbar.exporting') : t('toolbar.exportAll')}
              </button>
            </Tooltip>
            <button
              type="button"
              className="split-caret"
              aria-label={t('toolbar.tip.export')}
              aria-expanded={exportMenuOpen}
              disabled={exportAllBusy}
              onClick={() => setExportMenuOpen((open) => !open)}
            >
              <Icon name="chevronDown" size={13} />
            </button>
            {exportMenuOpen && (
              <div className="menu" role="menu">
                <button
                  type="button"
                  className="menu-item"
                  role="menuitem"
                  data-action="export"
                  disabled={exportBusy}
                  onClick={() => {
                    setExportMenuOpen(false);
                    void exportCurrentSize();
                  }}
                >
                  <Icon name="image" size={14} />
                  <span className="menu-grow">{exportBusy ? t('toolbar.exporting') : t('toolbar.export')}</span>
                  <kbd>⌘E</kbd>
                </button>
                <button
                  type="button"
                  className="menu-item"
                  role="menuitem"
                  data-action="video"
                  onClick={() => {
                    setExportMenuOpen(false);
                    onOpenVideo();
                  }}
                >
                  <Icon name="film" size={14} />
                  <span className="menu-grow">{t('toolbar.video')}</span>
                </button>
              </div>
            )}
            {progress && (
              <div
                className="export-progress"
                role="progressbar"
                aria-valuemin={0}
                aria-valuemax={progress.total}
                aria-valuenow={progress.done}
              >
                <div className="progress">
                  <div
                    className="progress-fill"
                    style={{ width: `${progress.total > 0 ? (100 * progress.done) / progress.total : 0}%` }}
                  />
                </div>
                <span className="export-progress-count">
                  {progress.done} / {progress.total}
                </span>
              </div>
            )}
            {/* A project refused while Export All runs says so under its progress. */}
            {error !== null && (
              <div className="export-error msg-err" role="alert">
                {error}
              </div>
            )}
            {error === null && lackingScreenshot > 0 && !progress && (
              <div className="export-notice note-warn" role="status">
                {t('recover.missingShots', { n: lackingScreenshot })}
              </div>
            )}
          </div>

          <span className="divider-v" />
          <Tooltip label={t('toolbar.tip.settings')}>
            <button type="button" className="icon-btn" aria-label={t('toolbar.tip.settings')} onClick={onOpenSettings}>
              <Icon name="gear" />
            </button>
          </Tooltip>
        </div>
      </header>
      <LocalesDialog isOpen={localesOpen} onClose={() => setLocalesOpen(false)} />
      <VariantsDialog isOpen={variantsOpen} onClose={() => setVariantsOpen(false)} />
    </>
  );
}
