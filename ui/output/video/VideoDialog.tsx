// The video export dialog: the store's App Preview or a social format, its
// settings, and the progress of a running export.

import { useEffect, useState } from 'react';
import { useEditorStore } from '../../editor/store';
import type { StringKey } from '../../base/i18n/stringTables';
import { useTranslation } from '../../base/i18n/useTranslation';
import { Icon } from '../../base/primitives/Icon';
import { MarkedText } from '../../base/primitives/MarkedText';
import { Modal } from '../../base/primitives/Modal';
import { motionPresets, type MotionPresetId } from './motion';
import type { VideoProgress } from './videoCapture';
import {
  isAppPreviewLengthFlagged,
  socialFormats,
  videoFps,
  type AppPreviewOptions,
  type SocialFormatId,
} from './videoTiming';
import './video.css';

export interface VideoDialogProps {
  isOpen: boolean;
  onClose(): void;
}

type FormatChoice = 'app-preview' | SocialFormatId;

const phaseKeys: Record<VideoProgress['phase'], StringKey> = {
  capturing: 'video.capturing',
  encoding: 'video.encoding',
  saving: 'video.saving',
};

function messageOf(e: unknown): string {
  if (e && typeof e === 'object' && 'message' in e && typeof e.message === 'string' && e.message !== '')
    return e.message;
  return String(e);
}

export function VideoDialog({ isOpen, onClose }: VideoDialogProps) {
  const t = useTranslation();
  const slideCount = useEditorStore((s) => s.slides.length);
  const [seconds, setSeconds] = useState(3);
  const [transition, setTransition] = useState<AppPreviewOptions['transition']>('crossfade');
  const [kenBurns, setKenBurns] = useState(true);
  const [format, setFormat] = useState<FormatChoice>('app-preview');
  const [motion, setMotion] = useState<MotionPresetId>('rise');
  const [progress, setProgress] = useState<VideoProgress | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!isOpen) return;
    setProgress(null);
    setError(null);
  }, [isOpen]);

  const running = progress !== null;
  const social = socialFormats.find((f) => f.id === format);
  const total = slideCount * seconds;
  const flagged = !social && isAppPreviewLengthFlagged(total);

  const start = async () => {
    if (running) return;
    setError(null);
    // Shown at once, so the dialog locks before the first await.
    setProgress({ phase: 'capturing', done: 0, total: slideCount });
    try {
      const video = await import('./videoExport');
      if (social) await video.exportSocialVideo(social, motion, seconds, videoFps, setProgress);
      else await video.exportAppPreview({ secondsPerSlide: seconds, transition, kenBurns, fps: videoFps }, setProgress);
      setProgress(null);
      onClose();
    } catch (e) {
      setError(messageOf(e));
      setProgress(null);
    }
  };

  const title = (
    <>
      <Icon name="film" size={17} />
      {t('video.title')}
      <span className="beta-tag">{t('common.beta')}</span>
    </>
  );

  return (
    <Modal isOpen={isOpen} onClose={onClose} title={title} width={420} zIndex={1100} locked={running}>
      {progress ? (
        <div className="video-running">
          <div className="video-phase">
            {t(phaseKeys[progress.phase])} — {progress.done}/{progress.total}
          </div>
          <div className="progress">
            <div
              className="progress-fill"
              style={{ width: `${progress.total > 0 ? (100 * progress.done) / progress.total : 0}%` }}
            />
          </div>
        </div>
      ) : (
        <div className="video-settings">
          <div className="video-summary">
            <span>
              {t('video.slides')}: {slideCount}
            </span>
            <span className={flagged ? 'video-total flagged with-icon' : 'video-total'}>
              <MarkedText text={`${t('video.total')}: ${total}s${flagged ? ' ⚠' : ''}`} size={13} />
            </span>
          </div>

          <label className="field-label" htmlFor="video-format">
            {t('video.format')}
          </label>
          <select
            id="video-format"
            className="select"
            value={format}
            onChange={(e) => setFormat(e.target.value as FormatChoice)}
          >
            <option value="app-preview">{t('video.formatAppPreview')}</option>
            {socialFormats.map((f) => (
              <option key={f.id} value={f.id}>
                {`${t(`video.format.${f.id}`)} · ${f.w}×${f.h}`}
              </option>
            ))}
          </select>

          <label className="field-label" htmlFor="video-seconds">
            {t('video.secondsPerSlide')}
          </label>
          <input
            id="video-seconds"
            className="prop-slider"
            type="range"
            min={1}
            max={8}
            step={1}
            value={seconds}
            onChange={(e) => setSeconds(Number(e.target.value))}
          />
          <div className="video-seconds">{seconds}s</div>

          {social ? (
            <>
              <div className="field-label">{t('video.motion')}</div>
              <div className="seg" role="group">
                {motionPresets.map((p) => (
                  <button
                    key={p.id}
                    type="button"
                    className={p.id === motion ? 'seg-btn active' : 'seg-btn'}
                    aria-pressed={p.id === motion}
                    onClick={() => setMotion(p.id)}
                  >
                    {t(`video.motion.${p.id}`)}
                  </button>
                ))}
              </div>
              <p className="video-note">{t('video.socialAudioNote')}</p>
            </>
          ) : (
            <>
              <div className="field-label">{t('video.transition')}</div>
              <div className="seg" role="group">
                {(['crossfade', 'none'] as const).map((k) => (
                  <button
                    key={k}
                    type="button"
                    className={k === transition ? 'seg-btn active' : 'seg-btn'}
                    aria-pressed={k === transition}
                    onClick={() => setTransition(k)}
                  >
                    {t(k === 'crossfade' ? 'video.crossfade' : 'video.cut')}
                  </button>
                ))}
              </div>
              <label className="video-check">
                <input type="checkbox" checked={kenBurns} onChange={(e) => setKenBurns(e.target.checked)} />
                {t('video.kenBurns')}
              </label>
            </>
          )}

          {error !== null && <p className="msg-err video-error">{error}</p>}

          <div className="modal-footer">
            <span className="footer-note">H.264 · {videoFps}fps</span>
            <button type="button" className="btn btn-secondary" onClick={onClose}>
              {t('templates.cancel')}
            </button>
            <button type="button" className="btn btn-primary" disabled={slideCount === 0} onClick={() => void start()}>
              {t('video.export')}
            </button>
          </div>
        </div>
      )}
    </Modal>
  );
}
