import { afterEach, describe, expect, it, vi } from 'vitest';
import { h264Candidates, h264Level, noCodecMessage, pickH264Codec, type EncoderSupport } from './h264';

afterEach(() => vi.unstubAllGlobals());

describe('H.264 level for a frame', () => {
  it.each([
    [640, 360, 30, 30],
    [1280, 720, 30, 31],
    [886, 1920, 30, 40],
    [1200, 1600, 30, 40],
    [1080, 1920, 30, 40],
    [1920, 1080, 30, 40],
    [1080, 1080, 30, 32],
    [1440, 1920, 30, 50],
    [1920, 1200, 30, 50],
    [1320, 2868, 30, 50],
    // A thin strip is held by its longest side: at most 263 macroblocks in level 4.2.
    [4208, 16, 30, 42],
    [4224, 16, 30, 50],
    [20000, 20000, 30, null],
  ])('%i x %i at %i fps needs level %s', (w, h, fps, level) => {
    expect(h264Level(w, h, fps)).toBe(level);
  });

  it.each([
    [1080, 1920, ['avc1.640028', 'avc1.4D0028', 'avc1.42E028']],
    [1280, 720, ['avc1.640028', 'avc1.4D0028', 'avc1.42E01F']],
    [1440, 1920, ['avc1.640032', 'avc1.4D0032', 'avc1.42E032']],
    [1080, 1080, ['avc1.640028', 'avc1.4D0028', 'avc1.42E020']],
    [1320, 2868, ['avc1.640032', 'avc1.4D0032', 'avc1.42E032']],
  ])('tries High, Main and Baseline for %i x %i', (w, h, codecs) => {
    expect(h264Candidates(w, h, 30)).toEqual(codecs);
  });
});

describe('pickH264Codec', () => {
  function encoder(answer: (codec: string) => boolean | Error) {
    const asked: VideoEncoderConfig[] = [];
    const support: EncoderSupport = {
      isConfigSupported: async (config) => {
        asked.push(config);
        const a = answer(config.codec);
        if (a instanceof Error) throw a;
        return { supported: a, config };
      },
    };
    return { support, asked };
  }

  it('takes the first codec the encoder accepts, asking at 8 Mbit/s and the frame rate', async () => {
    const { support, asked } = encoder((c) => c.startsWith('avc1.4D'));
    expect(await pickH264Codec(1080, 1920, 30, support)).toBe('avc1.4D0028');
    expect(asked.map((c) => c.codec)).toEqual(['avc1.640028', 'avc1.4D0028']);
    expect(asked[0]).toMatchObject({ width: 1080, height: 1920, bitrate: 8_000_000, framerate: 30 });
    expect(asked[0].hardwareAcceleration).toBeUndefined();
  });

  it('counts a configuration the encoder throws on as unsupported', async () => {
    const { support } = encoder((c) => (c.startsWith('avc1.64') ? new TypeError('bad codec') : true));
    expect(await pickH264Codec(886, 1920, 30, support)).toBe('avc1.4D0028');
  });

  it('fails when nothing is supported', async () => {
    const { support, asked } = encoder(() => false);
    await expect(pickH264Codec(886, 1920, 30, support)).rejects.toThrow(noCodecMessage);
    expect(asked).toHaveLength(3);
  });

  it('asks the media recorder before the first encoder question', async () => {
    const order: string[] = [];
    vi.stubGlobal('MediaRecorder', { isTypeSupported: (t: string) => (order.push(`recorder ${t}`), true) });
    const { support } = encoder((c) => (order.push(`encoder ${c}`), true));
    await pickH264Codec(1080, 1080, 30, support);
    expect(order).toEqual(['recorder video/mp4', 'encoder avc1.640028']);
  });
});
