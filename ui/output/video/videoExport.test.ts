// The exports' steps around the encoder, with the canvas stage and the web
// view's encoder stood in for (happy-dom has neither); the real encoding runs
// in the browser tests.
import type Konva from 'konva';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultBackground, type CaptureLayer, type Slide } from '../../editor/model';
import { defaultPreset, presets } from '../../editor/presets';
import { setActiveStage } from '../../editor/stageHolder';
import { useEditorStore } from '../../editor/store';
import { noCodecMessage, noEncoderMessage } from './h264';
import { useExportStatus } from '../export/exportStatus';
import type { VideoProgress } from './videoCapture';
import { useSettingsStore } from '../../base/i18n/settingsStore';
import { encodeAppPreview, encodeSocialVideo } from './videoExport';
import { appPreviewSize, defaultAppPreviewOptions, fittedBox, socialFormats } from './videoTiming';

const S = () => useEditorStore.getState();
const slide = (id: string): Slide => ({
  id,
  label: id,
  elements: [],
  screenshot: null,
  background: { ...defaultBackground },
});

interface Render {
  busy: boolean;
  slide: number;
  layer: CaptureLayer | null;
  capturing: boolean;
  selected: string | null;
  pixelRatio: number;
}

// A stage of the preset's canvas size that records what the store asked it to
// draw each time it is rendered, and fails on the given render.
function fakeStage(failOn = -1) {
  const renders: Render[] = [];
  const stage = {
    width: () => S().canvasWidth,
    find: () => [],
    height: () => S().canvasHeight,
    toCanvas: ({ pixelRatio }: { pixelRatio: number }) => {
      const s = S();
      renders.push({
        busy: useExportStatus.getState().exportBusy,
        slide: s.currentSlideIndex,
        layer: s.captureLayer,
        capturing: s.isCapturing,
        selected: s.selectedId,
        pixelRatio,
      });
      if (renders.length - 1 === failOn) throw new Error('stage render failed');
      const c = document.createElement('canvas');
      // Whole pixels, cut down as the canvas library cuts them.
      c.width = Math.floor(s.canvasWidth * pixelRatio);
      c.height = Math.floor(s.canvasHeight * pixelRatio);
      return c;
    },
  };
  setActiveStage(stage as unknown as Konva.Stage);
  return renders;
}

// An encoder that takes every frame and reports `failure` once it has seen
// three, the way the web view reports a failed encode: through its error
// callback, after which it is closed.
function fakeEncoder(options: { supported?: boolean; failure?: Error } = {}) {
  const configs: VideoEncoderConfig[] = [];
  class Encoder {
    static isConfigSupported = async (config: VideoEncoderConfig) => ({ supported: options.supported ?? true, config });
    state: CodecState = 'unconfigured';
    encodeQueueSize = 0;
    private frames = 0;
    constructor(private readonly init: VideoEncoderInit) {}
    configure(config: VideoEncoderConfig) {
      configs.push(config);
      this.state = 'configured';
    }
    encode() {
      if (this.state !== 'configured')
        throw new DOMException('Cannot call encode on a closed codec', 'InvalidStateError');
      if (++this.frames === 3 && options.failure) {
        const failure = options.failure;
        queueMicrotask(() => {
          this.state = 'closed';
          this.init.error(failure as DOMException);
        });
      }
    }
    async flush() {
      if (this.state !== 'configured')
        throw new DOMException('Cannot call flush on a closed codec', 'InvalidStateError');
    }
    close() {
      this.state = 'closed';
    }
  }
  class Frame {
    close() {}
  }
  vi.stubGlobal('VideoEncoder', Encoder);
  vi.stubGlobal('VideoFrame', Frame);
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(
    recordingContext() as unknown as CanvasRenderingContext2D,
  );
  return configs;
}

type Draw =
  | ['clear']
  | ['fill', string, number, number, number, number]
  | ['clip', number, number, number, number]
  | ['image', HTMLCanvasElement, number, number, number, number];

// A composing context that keeps what each frame drew and the rectangles it
// clipped to.
function recordingContext() {
  const draws: Draw[] = [];
  let path: [number, number, number, number] = [0, 0, 0, 0];
  return {
    draws,
    globalAlpha: 1,
    fillStyle: '',
    save() {},
    restore() {},
    beginPath() {},
    clearRect() {
      draws.push(['clear']);
    },
    rect(x: number, y: number, w: number, h: number) {
      path = [x, y, w, h];
    },
    clip() {
      draws.push(['clip', ...path]);
    },
    fillRect(x: number, y: number, w: number, h: number) {
      draws.push(['fill', this.fillStyle, x, y, w, h]);
    },
    // Where the image went, also when only a part of it was drawn.
    drawImage(image: HTMLCanvasElement, ...rect: number[]) {
      const [x, y, w, h] = rect.length === 8 ? rect.slice(4) : rect;
      draws.push(['image', image, x, y, w, h]);
    },
  };
}

beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
  useExportStatus.setState(useExportStatus.getInitialState(), true);
  S().hydrate({ preset: defaultPreset, slides: [slide('a'), slide('b'), slide('c')], currentSlideIndex: 1 });
  S().setSelectedId('some-element');
});

afterEach(() => {
  setActiveStage(null);
  useSettingsStore.setState({ locale: 'en' });
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const social = socialFormats[0];
const quick = { ...defaultAppPreviewOptions, secondsPerSlide: 1 };

function expectEditorBack() {
  expect(useExportStatus.getState().exportBusy).toBe(false);
  expect(S().currentSlideIndex).toBe(1);
  expect(S().isCapturing).toBe(false);
  expect(S().captureLayer).toBeNull();
}

describe('before anything is captured', () => {
  it('needs the web view encoder', async () => {
    fakeStage();
    await expect(encodeAppPreview(quick, () => {})).rejects.toThrow(noEncoderMessage);
    await expect(encodeSocialVideo(social, 'rise', 1, 30, () => {})).rejects.toThrow(noEncoderMessage);
    expect(S().selectedId).toBe('some-element');
  });

  it('needs a mounted canvas', async () => {
    fakeEncoder();
    await expect(encodeAppPreview(quick, () => {})).rejects.toThrow('Canvas not ready');
    await expect(encodeSocialVideo(social, 'rise', 1, 30, () => {})).rejects.toThrow('Canvas not ready');
    expect(S().selectedId).toBe('some-element');
    expect(S().isCapturing).toBe(false);
  });
});

describe('capturing', () => {
  it.each([
    ['en', 'An export is running; make the video when it has finished'],
    ['pt', 'Uma exportação está em andamento; crie o vídeo quando ela terminar'],
    ['es', 'Hay una exportación en curso; crea el vídeo cuando haya terminado'],
  ])(
    'waits for a running image export rather than steering the canvas with it, and says so in %s',
    async (locale, text) => {
      useSettingsStore.setState({ locale });
      fakeEncoder();
      const renders = fakeStage();
      useExportStatus.setState({ exportAllBusy: true });
      await expect(encodeAppPreview(quick, () => {})).rejects.toThrow(text);
      await expect(encodeSocialVideo(social, 'rise', 1, 30, () => {})).rejects.toThrow(text);
      expect(renders).toEqual([]);
      expect(S().selectedId).toBe('some-element');
      expect(useExportStatus.getState()).toMatchObject({ exportAllBusy: true, exportBusy: false });
    },
  );

  it('renders every slide once without selection while capturing, at the size it fills in the video', async () => {
    fakeEncoder();
    const renders = fakeStage();
    const progress: VideoProgress[] = [];
    const video = await encodeAppPreview(quick, (p) => progress.push(p));
    // The 6.9" iPhone slide fills the whole video: 886 px for its 368, a
    // little more than 1920 px for its 800.
    const ratio = 886 / defaultPreset.previewWidth;
    expect(renders).toEqual(
      [0, 1, 2].map((i) => ({ busy: true, slide: i, layer: null, capturing: true, selected: null, pixelRatio: ratio })),
    );
    expect(progress.filter((p) => p.phase === 'capturing')).toEqual(
      [1, 2, 3].map((done) => ({ phase: 'capturing', done, total: 3 })),
    );
    expect(progress.filter((p) => p.phase === 'encoding').map((p) => p.done)).toEqual([
      5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90,
    ]);
    expect(progress.at(-1)).toEqual({ phase: 'saving', done: 90, total: 90 });
    expect(video.fileName).toBe('tavro-preview-iphone-69.mp4');
    expectEditorBack();
  });

  it('renders the four layers of every slide in order at the content height', async () => {
    fakeEncoder();
    const renders = fakeStage();
    const video = await encodeSocialVideo(social, 'rise', 1, 30, () => {});
    const ratio = 1766 / defaultPreset.previewHeight;
    expect(renders.map((r) => [r.slide, r.layer])).toEqual(
      [0, 1, 2].flatMap((i) => ['bg', 'device', 'text', 'decor'].map((layer) => [i, layer])),
    );
    for (const r of renders)
      expect(r).toMatchObject({ busy: true, capturing: true, selected: null, pixelRatio: ratio });
    expect(video.fileName).toBe('tavro-tiktok-9x16.mp4');
    expectEditorBack();
  });

  it.each([
    ['App Preview', 1, () => encodeAppPreview(quick, () => {})],
    ['social video', 6, () => encodeSocialVideo(social, 'slide', 1, 30, () => {})],
  ])('puts the editor back when the %s capture fails', async (_, failOn, run) => {
    fakeEncoder();
    fakeStage(failOn);
    await expect(run()).rejects.toThrow('stage render failed');
    expectEditorBack();
  });
});

describe('composing the App Preview', () => {
  it.each(presets.map((p) => [p.id, p] as const))(
    'draws each %s slide unscaled in the middle of the video, on black, clipped to its box',
    async (_, preset) => {
      const configs = fakeEncoder();
      const ctx = recordingContext();
      vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(ctx as unknown as CanvasRenderingContext2D);
      S().setPreset(preset);
      fakeStage();
      await encodeAppPreview({ ...quick, transition: 'none', kenBurns: false }, () => {});
      const { width, height } = appPreviewSize(preset);
      expect(configs[0]).toMatchObject({ width, height });
      const box = fittedBox(preset.previewWidth, preset.previewHeight, width, height);
      const first = ctx.draws.slice(0, 3);
      expect(first[0]).toEqual(['fill', '#000000', 0, 0, width, height]);
      expect(first[1]).toEqual(['clip', box.x, box.y, box.w, box.h]);
      expect(first[2][0]).toBe('image');
      const [, capture, x, y, w, h] = first[2] as Extract<Draw, ['image', ...unknown[]]>;
      // The capture covers the box at its own size, a few rows or columns of
      // it at most left outside.
      expect([w, h]).toEqual([capture.width, capture.height]);
      expect([x + w / 2, y + h / 2]).toEqual([box.x + box.w / 2, box.y + box.h / 2]);
      expect(w >= box.w && w <= box.w * 1.01 && h >= box.h && h <= box.h * 1.01).toBe(true);
    },
  );
});

describe('composing a social video', () => {
  // Slide 2 is a panorama two slots wide; each slide of the 368 × 800
  // canvas fitted whole into 92 % of the frame's height and 90 % of its width.
  it.each([
    ['tiktok-9x16', { x0: 134, y0: 77, cw: 812, ch: 1766 }, { x0: 54, y0: 432, cw: 972, ch: 1057 }],
    ['feed-1x1', { x0: 312, y0: 43, cw: 457, ch: 994 }, { x0: 83, y0: 43, cw: 914, ch: 994 }],
  ])('draws %s with every slide in its own aspect, whichever slide is current', async (id, single, pano) => {
    const format = socialFormats.find((f) => f.id === id)!;
    const boxes = [single, pano, single];
    const runs = [];
    for (const current of [0, 1]) {
      S().hydrate({
        preset: defaultPreset,
        slides: [slide('a'), { ...slide('b'), pano: 2 }, slide('c')],
        currentSlideIndex: current,
      });
      fakeEncoder();
      const ctx = recordingContext();
      vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(ctx as unknown as CanvasRenderingContext2D);
      const renders = fakeStage();
      await encodeSocialVideo(format, 'rise', 1, 30, () => {});
      expect(renders.map((r) => r.pixelRatio)).toEqual(boxes.flatMap((b) => Array(4).fill(b.ch / 800)));
      // Each slide's last frame: its layers risen into place, each drawn
      // over its box at the size it was captured, give or take the pixel
      // the capture is cut to.
      type Image = Extract<Draw, ['image', ...unknown[]]>;
      const frames: Image[][] = [];
      for (const d of ctx.draws) {
        if (d[0] === 'clear') frames.push([]);
        else if (d[0] === 'image') frames.at(-1)!.push(d);
      }
      expect(frames).toHaveLength(90);
      for (const [i, box] of boxes.entries()) {
        const [, ...layers] = frames[i * 30 + 29];
        expect(layers).toHaveLength(3);
        for (const [, capture, x, y, w, h] of layers) {
          expect([x, w, h]).toEqual([box.x0, box.cw, box.ch]);
          // The decoration's last thousandth of a pixel of rising.
          expect(y).toBeCloseTo(box.y0, 2);
          expect(Math.abs(capture.width - w)).toBeLessThan(1);
          expect(capture.height).toBe(h);
        }
      }
      runs.push(frames.map((f) => f.map(([, capture, ...rect]) => [capture.width, capture.height, ...rect])));
      expect(S().currentSlideIndex).toBe(current);
      vi.restoreAllMocks();
    }
    expect(runs[1]).toEqual(runs[0]);
  });
});

describe('encoding', () => {
  it('configures H.264 at the video size, 8 Mbit/s and 30 fps', async () => {
    const configs = fakeEncoder();
    fakeStage();
    await encodeAppPreview(quick, () => {});
    await encodeSocialVideo(socialFormats[2], 'none', 1, 30, () => {});
    expect(configs).toMatchObject([
      { codec: 'avc1.640028', width: 886, height: 1920, bitrate: 8_000_000, framerate: 30 },
      { codec: 'avc1.640028', width: 1920, height: 1080, bitrate: 8_000_000, framerate: 30 },
    ]);
  });

  it.each([
    ['App Preview', () => encodeAppPreview(quick, () => {})],
    ['social video', () => encodeSocialVideo(social, 'showcase', 1, 30, () => {})],
  ])('reports the encoder’s own failure of the %s, with the editor back', async (_, run) => {
    fakeEncoder({ failure: new DOMException('Encoding task failed: out of memory', 'EncodingError') });
    fakeStage();
    await expect(run()).rejects.toThrow('Encoding task failed: out of memory');
    expectEditorBack();
  });

  it('fails when no H.264 configuration is supported, with the editor back', async () => {
    fakeEncoder({ supported: false });
    fakeStage();
    await expect(encodeAppPreview(quick, () => {})).rejects.toThrow(noCodecMessage);
    expectEditorBack();
  });
});
