// Pointer input through the X server itself (its XTEST extension), as a
// mouse makes it. WebDriver's actions are handed to the web view directly
// and pass the desktop by: a menu the web view opens, and its hold on the
// pointer, are seen only with input that comes the desktop's way.
import net from 'node:net';

const buttonPress = 4;
const buttonRelease = 5;
const motionNotify = 6;

class XConnection {
  private data = Buffer.alloc(0);
  private waiting: Array<{ size: number; done: (b: Buffer) => void }> = [];

  constructor(private socket: net.Socket) {
    socket.on('data', (chunk) => {
      this.data = Buffer.concat([this.data, chunk]);
      this.pump();
    });
  }

  private pump() {
    while (this.waiting.length > 0 && this.data.length >= this.waiting[0].size) {
      const { size, done } = this.waiting.shift()!;
      done(this.data.subarray(0, size));
      this.data = this.data.subarray(size);
    }
  }

  read(size: number): Promise<Buffer> {
    return new Promise((done) => {
      this.waiting.push({ size, done });
      this.pump();
    });
  }

  write(b: Buffer) {
    this.socket.write(b);
  }

  close() {
    this.socket.destroy();
  }
}

async function connect(): Promise<{ x: XConnection; xtest: number }> {
  const display = /:(\d+)/.exec(process.env.DISPLAY ?? '')?.[1];
  if (display === undefined) throw new Error('no X display');
  const socket = net.createConnection(`/tmp/.X11-unix/X${display}`);
  await new Promise<void>((ok, fail) => socket.once('connect', ok).once('error', fail));
  const x = new XConnection(socket);
  // Connection set-up: little-endian, protocol 11.0, no authorization.
  const setup = Buffer.alloc(12);
  setup.write('l', 0, 'latin1');
  setup.writeUInt16LE(11, 2);
  x.write(setup);
  const head = await x.read(8);
  if (head[0] !== 1) throw new Error('the X server refused the connection');
  await x.read(head.readUInt16LE(6) * 4);
  // QueryExtension "XTEST".
  const name = Buffer.from('XTEST', 'latin1');
  const query = Buffer.alloc(8 + 8);
  query[0] = 98;
  query.writeUInt16LE(4, 2);
  query.writeUInt16LE(name.length, 4);
  name.copy(query, 8);
  x.write(query);
  const reply = await x.read(32);
  if (reply[8] !== 1) throw new Error('the X server has no XTEST');
  return { x, xtest: reply[9] };
}

function fakeInput(xtest: number, type: number, detail: number, rootX = 0, rootY = 0): Buffer {
  const req = Buffer.alloc(36);
  req[0] = xtest;
  req[1] = 2; // FakeInput
  req.writeUInt16LE(9, 2);
  req[4] = type;
  req[5] = detail;
  req.writeInt16LE(rootX, 24);
  req.writeInt16LE(rootY, 26);
  return req;
}

export type XStep = { move: [number, number] } | { down: number } | { up: number } | { pause: number };

// Runs the steps (screen pixels; buttons 1 left, 3 right) and waits until the
// server has taken each; the window's own page is at the screen's origin.
export async function xPointer(...steps: XStep[]): Promise<void> {
  const { x, xtest } = await connect();
  try {
    for (const step of steps) {
      if ('pause' in step) {
        await new Promise((r) => setTimeout(r, step.pause));
        continue;
      }
      if ('move' in step)
        x.write(fakeInput(xtest, motionNotify, 0, Math.round(step.move[0]), Math.round(step.move[1])));
      else if ('down' in step) x.write(fakeInput(xtest, buttonPress, step.down));
      else x.write(fakeInput(xtest, buttonRelease, step.up));
      // GetInputFocus: its answer comes after the input is taken.
      const sync = Buffer.alloc(4);
      sync[0] = 43;
      sync.writeUInt16LE(1, 2);
      x.write(sync);
      await x.read(32);
      await new Promise((r) => setTimeout(r, 30));
    }
  } finally {
    x.close();
  }
}
