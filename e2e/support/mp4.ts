// Looks into an MP4 file the way a player would: ffprobe for the stream,
// ffmpeg for single decoded frames, and the top-level box order.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';

export interface VideoStream {
  codec: string;
  profile: string;
  width: number;
  height: number;
  frameRate: string;
  averageFrameRate: string;
  frames: number;
  keyFrames: number[];
  hasAudio: boolean;
}

export function probe(file: string): VideoStream {
  const json = execFileSync(
    'ffprobe',
    [
      '-v',
      'error',
      '-count_frames',
      '-show_entries',
      'stream=codec_type,codec_name,profile,width,height,r_frame_rate,avg_frame_rate,nb_read_frames',
      '-of',
      'json',
      file,
    ],
    { encoding: 'utf8' },
  );
  const streams = (JSON.parse(json) as { streams: Array<Record<string, string | number>> }).streams;
  const video = streams.find((s) => s.codec_type === 'video')!;
  const frames = execFileSync(
    'ffprobe',
    ['-v', 'error', '-select_streams', 'v:0', '-show_entries', 'frame=key_frame', '-of', 'csv=p=0', file],
    { encoding: 'utf8' },
  )
    .trim()
    .split('\n');
  return {
    codec: String(video.codec_name),
    profile: String(video.profile),
    width: Number(video.width),
    height: Number(video.height),
    frameRate: String(video.r_frame_rate),
    averageFrameRate: String(video.avg_frame_rate),
    frames: Number(video.nb_read_frames),
    keyFrames: frames.flatMap((k, i) => (k.startsWith('1') ? [i] : [])),
    hasAudio: streams.some((s) => s.codec_type === 'audio'),
  };
}

// The types of the top-level boxes, in file order.
export function topLevelBoxes(file: string): string[] {
  const bytes = fs.readFileSync(file);
  const out: string[] = [];
  for (let at = 0; at + 8 <= bytes.length;) {
    let size = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    if (size === 1) size = Number(bytes.readBigUInt64BE(at + 8));
    else if (size === 0) size = bytes.length - at;
    out.push(type);
    if (size < 8) break;
    at += size;
  }
  return out;
}

export interface DecodedFrame {
  width: number;
  height: number;
  // rgb at (x, y)
  pixel(x: number, y: number): [number, number, number];
}

// Frame n decoded to RGB; with `png` also written there for a look.
export function decodeFrame(file: string, n: number, width: number, height: number, png?: string): DecodedFrame {
  const select = ['-vf', `select=eq(n\\,${n})`, '-vframes', '1'];
  const data = execFileSync(
    'ffmpeg',
    ['-v', 'error', '-i', file, ...select, '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'],
    {
      maxBuffer: width * height * 3 + 1024,
    },
  );
  if (png) execFileSync('ffmpeg', ['-v', 'error', '-y', '-i', file, ...select, png]);
  return {
    width,
    height,
    pixel: (x, y) => {
      const i = (Math.round(y) * width + Math.round(x)) * 3;
      return [data[i], data[i + 1], data[i + 2]];
    },
  };
}

// Column x of every frame decoded to RGB, in one pass over the file: what
// a check of a few columns in each frame needs, without a decode per frame.
// The whole frame is converted before the cut, as decodeFrame converts it.
export function decodeColumn(file: string, x: number, height: number): Array<(y: number) => [number, number, number]> {
  const data = execFileSync(
    'ffmpeg',
    [
      '-v',
      'error',
      '-i',
      file,
      '-vf',
      `format=rgb24,crop=1:${height}:${x}:0`,
      '-f',
      'rawvideo',
      '-pix_fmt',
      'rgb24',
      '-',
    ],
    { maxBuffer: 64 * 1024 * 1024 },
  );
  const frameBytes = height * 3;
  return Array.from({ length: data.length / frameBytes }, (_, n) => (y: number) => {
    const i = n * frameBytes + Math.round(y) * 3;
    return [data[i], data[i + 1], data[i + 2]];
  });
}

// Every frame decoded to RGB, one after another as ffmpeg gives them, each
// handed to `visit` and let go: a whole video at once would take gigabytes.
export async function eachFrame(
  file: string,
  width: number,
  height: number,
  visit: (frame: DecodedFrame, n: number) => void,
): Promise<number> {
  const ffmpeg = spawn('ffmpeg', ['-v', 'error', '-i', file, '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const frameBytes = width * height * 3;
  let data = Buffer.alloc(frameBytes);
  let filled = 0;
  let n = 0;
  for await (const chunk of ffmpeg.stdout as AsyncIterable<Buffer>) {
    for (let at = 0; at < chunk.length;) {
      const taken = chunk.copy(data, filled, at);
      filled += taken;
      at += taken;
      if (filled < frameBytes) continue;
      const frame = data;
      visit(
        {
          width,
          height,
          pixel: (x, y) => {
            const i = (Math.round(y) * width + Math.round(x)) * 3;
            return [frame[i], frame[i + 1], frame[i + 2]];
          },
        },
        n++,
      );
      data = Buffer.alloc(frameBytes);
      filled = 0;
    }
  }
  const code = await new Promise<number | null>((resolve) => {
    if (ffmpeg.exitCode !== null) resolve(ffmpeg.exitCode);
    else ffmpeg.once('exit', resolve);
  });
  if (code !== 0 || filled !== 0) throw new Error(`ffmpeg ended with ${code}, ${filled} bytes of a frame left over`);
  return n;
}

export function near(actual: [number, number, number], expected: [number, number, number], tolerance = 24): boolean {
  return actual.every((v, i) => Math.abs(v - expected[i]) <= tolerance);
}

export function hex(color: string): [number, number, number] {
  const n = parseInt(color.slice(1), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}
