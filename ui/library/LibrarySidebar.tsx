// The left column: where screenshots come in and where every element that can
// go on the canvas is picked up (by dragging; there is no click-to-add).

import { useState, type ChangeEvent, type ReactNode } from 'react';
import { deviceFrames } from '../editor/deviceFrames';
import { useEditorStore } from '../editor/store';
import { useTranslation } from '../base/i18n/useTranslation';
import type { StringKey } from '../base/i18n/stringTables';
import { Icon } from '../base/primitives/Icon';
import { MarkedText } from '../base/primitives/MarkedText';
import type { IconName } from '../base/primitives/icons';
import { isDesktop } from '../base/native';
import { CaptureImportDialog } from './CaptureImportDialog';
import { dragSourceProps } from './dragSource';
import { setScreenshotFitted } from './fitImage';
import { badgeStickers, emojiItems, iconItems, type LibraryItem } from './stickers';
import { useEmulatorCapture } from './useEmulatorCapture';
import './library.css';

const framesShownFirst = 5;

export function frameIcon(id: string): IconName {
  if (id.startsWith('macbook')) return 'laptop';
  if (id.startsWith('ipad')) return 'tablet';
  if (id.startsWith('browser')) return 'globe';
  return 'phone';
}

// Built once: the props carry the payload text made when they were built.
const frameRows = deviceFrames.map((f) => ({ frame: f, drag: dragSourceProps({ type: 'frame', device: f.id }) }));
const elementRows: { icon: IconName; label: StringKey; drag: ReturnType<typeof dragSourceProps> }[] = [
  { icon: 'type', label: 'sidebar.text', drag: dragSourceProps({ type: 'text' }) },
  { icon: 'arrowUpRight', label: 'sidebar.arrow', drag: dragSourceProps({ type: 'arrow' }) },
  { icon: 'message', label: 'sidebar.callout', drag: dragSourceProps({ type: 'callout' }) },
];
const emojiCells = emojiItems.map((emoji) => ({ emoji, drag: dragSourceProps({ type: 'emoji', emoji }) }));

function stickerCells(items: readonly LibraryItem[]) {
  return items.map((item) => ({
    item,
    drag: dragSourceProps({ type: 'image', src: item.url!, width: item.width, height: item.height }),
  }));
}
const iconCells = stickerCells(iconItems);
const badgeCells = stickerCells(badgeStickers);

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="lib-section">
      <h3 className="lib-title">{title}</h3>
      {children}
    </section>
  );
}

function StickerGrid({ cells, grid, cell }: { cells: ReturnType<typeof stickerCells>; grid: string; cell: string }) {
  return (
    <div className={grid}>
      {cells.map(({ item, drag }) => (
        <div key={item.id} className={cell} title={item.label} data-sticker={item.id} {...drag}>
          <img src={item.url} alt={item.label} draggable={false} />
        </div>
      ))}
    </div>
  );
}

export function LibrarySidebar() {
  const t = useTranslation();
  const canvasWidth = useEditorStore((s) => s.canvasWidth);
  const canvasHeight = useEditorStore((s) => s.canvasHeight);
  const emulator = useEmulatorCapture(canvasWidth, canvasHeight);
  const [showAllFrames, setShowAllFrames] = useState(false);
  const [importOpen, setImportOpen] = useState(false);

  const busy = emulator.status !== 'idle';
  const captureLabel =
    emulator.status === 'detecting'
      ? t('emulator.detecting')
      : emulator.status === 'capturing'
        ? t('emulator.capturing')
        : t('emulator.capture');

  const onUpload = (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    // Cleared so that choosing the same file again still reports a change.
    e.target.value = '';
    if (file) setScreenshotFitted(URL.createObjectURL(file), canvasWidth, canvasHeight);
  };

  const hiddenFrames = deviceFrames.length - framesShownFirst;
  const rows = showAllFrames ? frameRows : frameRows.slice(0, framesShownFirst);

  return (
    <aside className="library">
      <Section title={t('sidebar.source')}>
        {isDesktop && (
          <>
            <button type="button" className="capture-btn hero" disabled={busy} onClick={() => emulator.detect(false)}>
              <Icon name="camera" size={15} />
              {captureLabel}
            </button>
            <button
              type="button"
              className="capture-btn"
              title={t('emulator.captureThemedHint')}
              disabled={busy}
              onClick={() => emulator.detect(true)}
            >
              <Icon name="moon" size={15} />
              {t('emulator.captureThemed')}
            </button>
            {emulator.status === 'selecting' && emulator.devices.length > 0 && (
              <div className="emu-devices">
                <span className="hint">{t('emulator.selectDevice')}</span>
                {emulator.devices.map((d) => (
                  <button key={d.id} type="button" className="emu-device" onClick={() => emulator.choose(d)}>
                    {d.name}
                  </button>
                ))}
              </div>
            )}
            {emulator.error && (
              <div className="emu-error">
                <span className="emu-error-text">
                  {'key' in emulator.error ? t(emulator.error.key) : emulator.error.text}
                </span>
                <button type="button" className="emu-diag with-icon" onClick={emulator.copy}>
                  <MarkedText text={emulator.copied ? t('settings.copied') : t('settings.copyDiagnostics')} size={11} />
                </button>
              </div>
            )}
          </>
        )}
        <label className={isDesktop ? 'upload-btn upload-secondary' : 'upload-btn'}>
          <Icon name="upload" size={14} />
          {t('sidebar.upload')}
          <input type="file" accept="image/*" hidden onChange={onUpload} />
        </label>
        {isDesktop && (
          <button type="button" className="upload-btn upload-secondary" onClick={() => setImportOpen(true)}>
            <Icon name="folder" size={14} />
            {t('import.button')}
          </button>
        )}
      </Section>

      <Section title={t('sidebar.frames')}>
        {rows.map(({ frame, drag }) => (
          <div key={frame.id} className="asset-row" data-frame={frame.id} {...drag}>
            <span className="asset-icon">
              <Icon name={frameIcon(frame.id)} size={15} />
            </span>
            <span className="asset-label">{frame.label}</span>
            <span className="asset-meta">
              {frame.naturalWidth}×{frame.naturalHeight}
            </span>
          </div>
        ))}
        {hiddenFrames > 0 && (
          <button type="button" className="frames-toggle" onClick={() => setShowAllFrames((v) => !v)}>
            {showAllFrames ? t('sidebar.showLess') : t('sidebar.showMore', { n: hiddenFrames })}
          </button>
        )}
      </Section>

      <Section title={t('sidebar.elements')}>
        {elementRows.map(({ icon, label, drag }) => (
          <div key={label} className="asset-row" data-element={label} {...drag}>
            <span className="asset-icon">
              <Icon name={icon} size={15} />
            </span>
            <span className="asset-label">{t(label)}</span>
          </div>
        ))}
        <div className="emoji-grid">
          {emojiCells.map(({ emoji, drag }) => (
            <div key={emoji} className="emoji-cell" {...drag}>
              {emoji}
            </div>
          ))}
        </div>
      </Section>

      <Section title={t('sidebar.icons')}>
        <StickerGrid cells={iconCells} grid="icon-grid" cell="icon-cell" />
      </Section>

      <Section title={t('sidebar.badges')}>
        <StickerGrid cells={badgeCells} grid="badge-grid" cell="badge-cell" />
      </Section>

      {isDesktop && <CaptureImportDialog isOpen={importOpen} onClose={() => setImportOpen(false)} />}
    </aside>
  );
}
