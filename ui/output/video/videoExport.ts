// The two video exports: the store's App Preview and the social formats.
// Each captures the slides from the canvas, composes and encodes the frames,
// then saves the file (desktop) or downloads it (plain web page).

import { getActiveStage } from '../../editor/stageHolder';
import { useEditorStore } from '../../editor/store';
import { downloadBlob } from '../../base/browserFiles';
import { isDesktop } from '../../base/native';
import { noEncoderMessage } from './h264';
import { motionPreset } from './motion';
import { canvasNotReadyMessage, captureLayers, captureSlides, type ProgressCallback } from './videoCapture';
import { drawAppPreviewFrame, drawSocialFrame, layerBounds } from './videoCompose';
import { encodeVideo } from './videoEncoding';
import {
  appPreviewFileName,
  appPreviewFrame,
  appPreviewSize,
  crossfadeFrames,
  fittedBox,
  framesPerSlide,
  socialContentBox,
  socialFileName,
  type AppPreviewOptions,
  type SocialFormat,
} from './videoTiming';

export const noSlidesMessage = 'No slides to export';

export interface EncodedVideo {
  fileName: string;
  bytes: Uint8Array;
}

function requireEncoder(): void {
  if (typeof VideoEncoder === 'undefined' || typeof VideoFrame === 'undefined') throw new Error(noEncoderMessage);
}

export async function encodeAppPreview(
  options: AppPreviewOptions,
  onProgress: ProgressCallback,
): Promise<EncodedVideo> {
  requireEncoder();
  const { preset } = useEditorStore.getState();
  const { width: W, height: H } = appPreviewSize(preset);
  const box = fittedBox(preset.previewWidth, preset.previewHeight, W, H);
  const slides = await captureSlides(box.w, box.h, onProgress);
  if (slides.length === 0) throw new Error(noSlidesMessage);
  const fps = options.fps;
  const F = framesPerSlide(options.secondsPerSlide, fps);
  const X = crossfadeFrames(options.transition, fps);
  const bytes = await encodeVideo({
    width: W,
    height: H,
    fps,
    frameCount: slides.length * F,
    draw: (ctx, m) => {
      const i = Math.floor(m / F);
      drawAppPreviewFrame(ctx, slides, appPreviewFrame(i, m - i * F, slides.length, F, X, options.kenBurns), W, H);
    },
    onProgress,
  });
  return { fileName: appPreviewFileName(preset.id), bytes };
}

export async function encodeSocialVideo(
  format: SocialFormat,
  presetId: string,
  seconds: number,
  fps: number,
  onProgress: ProgressCallback,
): Promise<EncodedVideo> {
  requireEncoder();
  const preset = motionPreset(presetId);
  if (!getActiveStage()) throw new Error(canvasNotReadyMessage);
  const { w, h } = format;
  // Each slide in a box of its own aspect: a panorama is not squeezed into
  // the box of a single slide, nor the others stretched to a panorama's.
  const captures = await captureLayers((sw, sh) => socialContentBox(w, h, sw, sh), onProgress);
  if (captures.length === 0) throw new Error(noSlidesMessage);
  const bounds = captures.map((c) => layerBounds(c.layers));
  const F = framesPerSlide(seconds, fps);
  const T = 1000 * seconds;
  const bytes = await encodeVideo({
    width: w,
    height: h,
    fps,
    frameCount: captures.length * F,
    draw: (ctx, m) => {
      const i = Math.floor(m / F);
      const { layers, box } = captures[i];
      drawSocialFrame(ctx, layers, bounds[i], { w, h, box, preset, t: ((m - i * F) / fps) * 1000, T });
    },
    onProgress,
  });
  return { fileName: socialFileName(format.id), bytes };
}

// Resolves once the file is written or downloaded, and also when the user
// cancels the save dialog (then nothing is written).
export async function saveVideo(video: EncodedVideo, title: string): Promise<void> {
  if (isDesktop) {
    const { save } = await import('../../base/api/dialog');
    const path = await save({
      title,
      filters: [{ name: 'MP4 Video', extensions: ['mp4'] }],
      defaultPath: video.fileName,
    });
    if (typeof path !== 'string' || path === '') return;
    const { writeFile } = await import('../../base/api/fs');
    await writeFile(path, video.bytes);
    return;
  }
  downloadBlob(new Blob([video.bytes as BlobPart], { type: 'video/mp4' }), video.fileName);
}

export async function exportAppPreview(options: AppPreviewOptions, onProgress: ProgressCallback): Promise<void> {
  await saveVideo(await encodeAppPreview(options, onProgress), 'Save app preview');
}

export async function exportSocialVideo(
  format: SocialFormat,
  presetId: string,
  seconds: number,
  fps: number,
  onProgress: ProgressCallback,
): Promise<void> {
  await saveVideo(await encodeSocialVideo(format, presetId, seconds, fps, onProgress), 'Save video');
}
