// An update endpoint on 127.0.0.1: the manifest at /api/update/latest.json and
// one package, whose second half waits until the test lets it go, so the
// download can be seen in progress without racing it.
import http from 'node:http';
import type { AddressInfo } from 'node:net';

export interface UpdateServer {
  url: string;
  manifestRequests(): number;
  // Sends the rest of the package.
  release(): void;
  close(): Promise<void>;
}

export async function startUpdateServer(version: string, pkg: Buffer, signature: string): Promise<UpdateServer> {
  let manifests = 0;
  let release = () => {};
  const released = new Promise<void>((resolve) => (release = resolve));
  const server = http.createServer((request, response) => {
    const base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
    if (request.url === '/api/update/latest.json') {
      manifests++;
      const entry = {
        url: `${base}/packages/tavro-${version}`,
        signature: Buffer.from(signature).toString('base64'),
        size: pkg.length,
      };
      response.writeHead(200, { 'Content-Type': 'application/json' });
      response.end(JSON.stringify({ version, platforms: { 'linux-x86_64': entry } }));
    } else if (request.url === `/packages/tavro-${version}`) {
      const half = Math.floor(pkg.length / 2);
      response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': pkg.length });
      response.write(pkg.subarray(0, half));
      void released.then(() => response.end(pkg.subarray(half)));
    } else {
      response.writeHead(404).end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    manifestRequests: () => manifests,
    release,
    close: () =>
      new Promise((resolve) => {
        release();
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
