// Choosing the H.264 configuration the web view's encoder will take.
//
// A codec string names a profile and a level, and an encoder refuses a level
// too small for the frame: Chromium turns down level 4.0 for 1440 × 1920 and
// level 3.1 already at 1080 × 1920. So every profile is asked for at the
// lowest level that holds the frame, never below the level that profile is
// normally asked for.

export const videoBitrate = 8_000_000;

export const noEncoderMessage = 'Video export needs WebCodecs, unavailable in this environment';
export const noCodecMessage = 'No supported H.264 encoder configuration on this system';

// Profile prefix of the codec string (profile_idc and constraint flags) and
// the least level it is asked for, in order of preference: High, Main,
// Constrained Baseline.
const profiles: ReadonlyArray<{ prefix: string; minLevel: number }> = [
  { prefix: '6400', minLevel: 40 },
  { prefix: '4D00', minLevel: 40 },
  { prefix: '42E0', minLevel: 31 },
];

// level × 10, macroblocks per second, macroblocks per frame.
const levels: ReadonlyArray<[number, number, number]> = [
  [10, 1485, 99],
  [11, 3000, 396],
  [12, 6000, 396],
  [13, 11880, 396],
  [20, 11880, 396],
  [21, 19800, 792],
  [22, 20250, 1620],
  [30, 40500, 1620],
  [31, 108000, 3600],
  [32, 216000, 5120],
  [40, 245760, 8192],
  [41, 245760, 8192],
  [42, 522240, 8704],
  [50, 589824, 22080],
  [51, 983040, 36864],
  [52, 2073600, 36864],
  [60, 4177920, 139264],
  [61, 8355840, 139264],
  [62, 16711680, 139264],
];

// The lowest level whose limits hold frames of this size at this rate: the
// frame's macroblocks, their rate, and each side within √(8 × frame limit)
// macroblocks. Null when no level does.
export function h264Level(width: number, height: number, fps: number): number | null {
  const mbw = Math.ceil(width / 16);
  const mbh = Math.ceil(height / 16);
  const perFrame = mbw * mbh;
  for (const [level, perSecond, frameLimit] of levels) {
    const side = Math.sqrt(frameLimit * 8);
    if (perFrame <= frameLimit && perFrame * fps <= perSecond && mbw <= side && mbh <= side) return level;
  }
  return null;
}

const hex2 = (n: number) => n.toString(16).toUpperCase().padStart(2, '0');

// The codec strings to try, in order; "avc1.640028", "avc1.4D0028" and
// "avc1.42E01F" up to a 1080p frame.
export function h264Candidates(width: number, height: number, fps: number): string[] {
  const needed = h264Level(width, height, fps);
  if (needed === null) return [];
  return profiles.map(({ prefix, minLevel }) => `avc1.${prefix}${hex2(Math.max(needed, minLevel))}`);
}

export interface EncoderSupport {
  isConfigSupported(config: VideoEncoderConfig): Promise<VideoEncoderSupport>;
}

export function encoderConfig(codec: string, width: number, height: number, fps: number): VideoEncoderConfig {
  // "avc" packs the parameter sets into the decoder description, which the
  // MP4 track needs; the encoder is left to choose its own hardware use.
  return { codec, width, height, bitrate: videoBitrate, framerate: fps, avc: { format: 'avc' } };
}

// WebKitGTK's media stack is set up by its first media call; when that call
// is the encoder's, the web process aborts. Asking the recorder first sets it
// up safely, and costs nothing where there is no such problem.
export function prepareMediaStack(): void {
  if (typeof MediaRecorder !== 'undefined' && typeof MediaRecorder.isTypeSupported === 'function') {
    MediaRecorder.isTypeSupported('video/mp4');
  }
}

export async function pickH264Codec(
  width: number,
  height: number,
  fps: number,
  encoder: EncoderSupport = VideoEncoder,
): Promise<string> {
  prepareMediaStack();
  for (const codec of h264Candidates(width, height, fps)) {
    try {
      const answer = await encoder.isConfigSupported(encoderConfig(codec, width, height, fps));
      if (answer.supported) return codec;
    } catch {
      // A configuration the encoder cannot even parse is one it does not support.
    }
  }
  throw new Error(noCodecMessage);
}
