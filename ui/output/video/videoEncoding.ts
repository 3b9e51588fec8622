// The encoding loop both kinds of video share: frames composed on an
// off-screen canvas, encoded as H.264 by the web view and packed into an MP4
// held in memory with its index in front of the media data.

import { BufferTarget, EncodedPacket, EncodedVideoPacketSource, Mp4OutputFormat, Output } from 'mediabunny';
import { encoderConfig, pickH264Codec } from './h264';
import type { ProgressCallback } from './videoCapture';
import { frameDurationUs, frameTimestampUs, isKeyFrame } from './videoTiming';

export interface EncodeJob {
  width: number;
  height: number;
  fps: number;
  frameCount: number;
  // Draws frame m on the composing canvas.
  draw(ctx: CanvasRenderingContext2D, m: number): void;
  onProgress: ProgressCallback;
}

// The encoder is kept at about this many waiting frames.
const queueLimit = 10;
const pauseMs = 4;
// Without a pause for this long the loop still lets the page draw its
// progress bar.
const yieldAfterMs = 50;

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export async function encodeVideo(job: EncodeJob): Promise<Uint8Array> {
  const { width, height, fps, frameCount } = job;
  const codec = await pickH264Codec(width, height, fps);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d', { alpha: false });
  if (!ctx) throw new Error('No 2D canvas for composing frames');

  const target = new BufferTarget();
  const output = new Output({ format: new Mp4OutputFormat({ fastStart: 'in-memory' }), target });
  const track = new EncodedVideoPacketSource('avc');
  output.addVideoTrack(track, { frameRate: fps });
  await output.start();

  // The first failure of the encoder or the muxer; later ones follow from it.
  let failure: unknown = null;
  let muxed: Promise<void> = Promise.resolve();
  const encoder = new VideoEncoder({
    output: (chunk, meta) => {
      // Chunks reach the muxer one at a time, in the order they came out.
      muxed = muxed.then(() => (failure === null ? track.add(EncodedPacket.fromEncodedChunk(chunk), meta) : undefined));
      muxed = muxed.catch((e: unknown) => {
        failure ??= e;
      });
    },
    error: (e) => {
      failure ??= e;
    },
  });

  try {
    encoder.configure(encoderConfig(codec, width, height, fps));
    const duration = frameDurationUs(fps);
    let lastYield = performance.now();
    for (let m = 0; m < frameCount; m++) {
      if (failure !== null) throw failure;
      job.draw(ctx, m);
      const frame = new VideoFrame(canvas, { timestamp: frameTimestampUs(m, fps), duration });
      try {
        encoder.encode(frame, { keyFrame: isKeyFrame(m, fps) });
      } finally {
        frame.close();
      }
      if ((m + 1) % 5 !== 0) continue;
      job.onProgress({ phase: 'encoding', done: m + 1, total: frameCount });
      let paused = false;
      while (encoder.encodeQueueSize > queueLimit && failure === null) {
        await sleep(pauseMs);
        paused = true;
      }
      if (paused || performance.now() - lastYield > yieldAfterMs) {
        if (!paused) await sleep(0);
        lastYield = performance.now();
      }
    }
    await encoder.flush();
    await muxed;
    if (failure !== null) throw failure;
    await output.finalize();
  } catch (e) {
    await output.cancel().catch(() => undefined);
    // A closed encoder's own complaint hides why it closed.
    throw failure ?? e;
  } finally {
    if (encoder.state !== 'closed') encoder.close();
  }
  job.onProgress({ phase: 'saving', done: frameCount, total: frameCount });
  return new Uint8Array(target.buffer!);
}
