// Stand-ins on 127.0.0.1 for the stores' and translators' interfaces, each
// answering like the real one for the requests the program makes: they check
// the tokens' signatures with the test's own keys, keep what was uploaded and
// refuse a wrong key the way the service does.
import crypto, { type KeyObject } from 'node:crypto';
import http from 'node:http';
import type { AddressInfo } from 'node:net';

export interface Received {
  method: string;
  // Path and query as sent.
  target: string;
  headers: http.IncomingHttpHeaders;
  body: Buffer;
}

export interface Reply {
  status: number;
  body?: string | Buffer;
  contentType?: string;
}

export class FakeService {
  readonly received: Received[] = [];
  private server: http.Server;

  private constructor(
    server: http.Server,
    readonly url: string,
  ) {
    this.server = server;
  }

  static async start(answer: (r: Received) => Reply | Promise<Reply>): Promise<FakeService> {
    const server = http.createServer();
    await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
    const { port } = server.address() as AddressInfo;
    const fake = new FakeService(server, `http://127.0.0.1:${port}`);
    server.on('request', (req, res) => {
      const chunks: Buffer[] = [];
      req.on('data', (c: Buffer) => chunks.push(c));
      req.on('end', () => {
        const received = {
          method: req.method ?? '',
          target: req.url ?? '',
          headers: req.headers,
          body: Buffer.concat(chunks),
        };
        fake.received.push(received);
        const send = (reply: Reply) => {
          res.writeHead(reply.status, { 'Content-Type': reply.contentType ?? 'application/json' });
          res.end(reply.body ?? '');
        };
        Promise.resolve()
          .then(() => answer(received))
          .then(send, (e: unknown) => send({ status: 500, body: String(e) }));
      });
    });
    return fake;
  }

  lines(): string[] {
    return this.received.map((r) => `${r.method} ${r.target}`);
  }

  close(): Promise<void> {
    this.server.closeAllConnections();
    return new Promise((resolve) => this.server.close(() => resolve()));
  }
}

const json = (status: number, value: unknown): Reply => ({ status, body: JSON.stringify(value) });

export interface DecodedJwt {
  header: Record<string, unknown>;
  claims: Record<string, unknown>;
}

// The token's parts when its signature holds for the key, else null.
export function verifyJwt(token: string, key: KeyObject, alg: 'ES256' | 'RS256'): DecodedJwt | null {
  const parts = token.split('.');
  if (parts.length !== 3) return null;
  const signed = Buffer.from(`${parts[0]}.${parts[1]}`);
  const signature = Buffer.from(parts[2], 'base64url');
  const valid =
    alg === 'ES256'
      ? crypto.verify('sha256', signed, { key, dsaEncoding: 'ieee-p1363' }, signature)
      : crypto.verify('sha256', signed, key, signature);
  if (!valid) return null;
  return {
    header: JSON.parse(Buffer.from(parts[0], 'base64url').toString()) as Record<string, unknown>,
    claims: JSON.parse(Buffer.from(parts[1], 'base64url').toString()) as Record<string, unknown>,
  };
}

export interface TestKey {
  pem: string;
  publicKey: KeyObject;
}

export function p256Key(): TestKey {
  const { privateKey, publicKey } = crypto.generateKeyPairSync('ec', { namedCurve: 'P-256' });
  return { pem: privateKey.export({ type: 'pkcs8', format: 'pem' }).toString(), publicKey };
}

export function rsaKey(): TestKey {
  const { privateKey, publicKey } = crypto.generateKeyPairSync('rsa', { modulusLength: 2048 });
  return { pem: privateKey.export({ type: 'pkcs8', format: 'pem' }).toString(), publicKey };
}

// A service-account key file as the console hands it out.
export function serviceAccountFile(key: TestKey, clientEmail: string, tokenUri: string): string {
  return JSON.stringify(
    {
      type: 'service_account',
      project_id: 'tavro-e2e',
      private_key_id: '3f1c0c4a9d',
      private_key: key.pem,
      client_email: clientEmail,
      client_id: '104857600000000000000',
      auth_uri: 'https://accounts.google.com/o/oauth2/auth',
      token_uri: tokenUri,
    },
    null,
    2,
  );
}

export interface AscApp {
  id: string;
  name: string;
  bundleId: string;
}

export interface AscUpload {
  id: string;
  fileName: string;
  fileSize: number;
  parts: Buffer[];
  committed: boolean;
  checksum?: string;
}

export const ascConflict = {
  errors: [
    {
      id: '5b1ac4d2-3f0e-4c1a-9d3e-2c4b1e0f7a11',
      status: '409',
      code: 'STATE_ERROR',
      title: 'The request cannot be fulfilled because of the state of another resource.',
      detail: 'The screenshot set already holds the most screenshots it can.',
    },
  ],
};

// App Store Connect's REST interface, version 1, for one account with one
// editable version per app and an en-US localization.
export async function fakeAppStoreConnect(options: {
  issuerId: string;
  keyId: string;
  publicKey: KeyObject;
  apps: AscApp[];
}) {
  const uploads: AscUpload[] = [];
  const sets: { id: string; displayType: string }[] = [];
  // The reservation (from 1, counted over the service's life) that the
  // service refuses as a conflict, when set.
  const control = { refuseReservation: null as number | null, reservations: 0 };
  const refusal = {
    errors: [
      {
        status: '401',
        code: 'NOT_AUTHORIZED',
        title: 'Authentication credentials are missing or invalid.',
        detail: 'Provide a properly configured and signed bearer token, and make sure that it has not expired.',
      },
    ],
  };
  const authorized = (r: Received) => {
    const auth = String(r.headers.authorization ?? '');
    const jwt = auth.startsWith('Bearer ') ? verifyJwt(auth.slice(7), options.publicKey, 'ES256') : null;
    return (
      jwt !== null &&
      jwt.header.kid === options.keyId &&
      jwt.claims.iss === options.issuerId &&
      jwt.claims.aud === 'appstoreconnect-v1'
    );
  };
  const service: FakeService = await FakeService.start((r) => {
    const path = r.target;
    const part = /^\/upload\/(SHOT\d+)\/(\d+)$/.exec(path);
    if (part) {
      // The upload parts go to the storage host: no token, the bytes only.
      if (r.headers.authorization) return { status: 400, body: 'unexpected Authorization' };
      uploads.find((u) => u.id === part[1])!.parts[Number(part[2])] = r.body;
      return { status: 200 };
    }
    if (!authorized(r)) return json(401, refusal);
    const body =
      r.body.length > 0 ? (JSON.parse(r.body.toString()) as { data: { attributes: Record<string, unknown> } }) : null;
    if (r.method === 'GET' && path === '/v1/apps?limit=200') {
      return json(200, {
        data: options.apps.map((a) => ({
          type: 'apps',
          id: a.id,
          attributes: { name: a.name, bundleId: a.bundleId, sku: a.id },
        })),
        links: { self: `${service.url}/v1/apps?limit=200` },
      });
    }
    const versions = /^\/v1\/apps\/([^/]+)\/appStoreVersions\?limit=10$/.exec(path);
    if (r.method === 'GET' && versions) {
      return json(200, {
        data: [
          {
            type: 'appStoreVersions',
            id: `VER-${versions[1]}`,
            attributes: { platform: 'IOS', versionString: '2.0', appStoreState: 'PREPARE_FOR_SUBMISSION' },
          },
        ],
      });
    }
    if (
      r.method === 'GET' &&
      /^\/v1\/appStoreVersions\/VER-[^/]+\/appStoreVersionLocalizations\?limit=200$/.test(path)
    ) {
      return json(200, {
        data: [{ type: 'appStoreVersionLocalizations', id: 'LOC-en', attributes: { locale: 'en-US' } }],
      });
    }
    if (r.method === 'GET' && path === '/v1/appStoreVersionLocalizations/LOC-en/appScreenshotSets?limit=200') {
      return json(200, {
        data: sets.map((s) => ({
          type: 'appScreenshotSets',
          id: s.id,
          attributes: { screenshotDisplayType: s.displayType },
        })),
      });
    }
    if (r.method === 'POST' && path === '/v1/appScreenshotSets') {
      const set = { id: `SET${sets.length + 1}`, displayType: body!.data.attributes.screenshotDisplayType as string };
      sets.push(set);
      return json(201, {
        data: { type: 'appScreenshotSets', id: set.id, attributes: { screenshotDisplayType: set.displayType } },
      });
    }
    if (r.method === 'POST' && path === '/v1/appScreenshots') {
      if (++control.reservations === control.refuseReservation) return json(409, ascConflict);
      const { fileName, fileSize } = body!.data.attributes as { fileName: string; fileSize: number };
      const id = `SHOT${uploads.length + 1}`;
      uploads.push({ id, fileName, fileSize, parts: [], committed: false });
      const half = Math.ceil(fileSize / 2);
      const operation = (k: number, offset: number, length: number) => ({
        method: 'PUT',
        url: `${service.url}/upload/${id}/${k}`,
        length,
        offset,
        requestHeaders: [{ name: 'Content-Type', value: 'image/png' }],
      });
      return json(201, {
        data: {
          type: 'appScreenshots',
          id,
          attributes: {
            fileName,
            fileSize,
            uploadOperations: [operation(0, 0, half), operation(1, half, fileSize - half)],
          },
        },
      });
    }
    const commit = /^\/v1\/appScreenshots\/(SHOT\d+)$/.exec(path);
    if (r.method === 'PATCH' && commit) {
      const upload = uploads.find((u) => u.id === commit[1])!;
      upload.committed = body!.data.attributes.uploaded === true;
      upload.checksum = body!.data.attributes.sourceFileChecksum as string;
      return json(200, { data: { type: 'appScreenshots', id: upload.id, attributes: { uploaded: true } } });
    }
    return json(404, {
      errors: [{ status: '404', code: 'NOT_FOUND', title: 'The specified resource does not exist' }],
    });
  });
  return { service, uploads, sets, control };
}

export interface PlayEdit {
  id: string;
  packageName: string;
  cleared: string[];
  images: { listing: string; bytes: Buffer; contentType: string }[];
  committed: boolean;
}

// Google's OAuth 2.0 token endpoint and the Android Publisher interface on
// one host, as the tests point both addresses at it.
export async function fakeGooglePlay(options: { clientEmail: string; publicKey: KeyObject }) {
  const edits: PlayEdit[] = [];
  // While set, an edit's commit is answered only once the promise settles.
  const control = { holdCommit: null as Promise<void> | null };
  const token = 'ya29.e2e-token';
  const service: FakeService = await FakeService.start((r) => {
    const path = r.target;
    if (r.method === 'POST' && path === '/token') {
      const form = new URLSearchParams(r.body.toString());
      const jwt =
        form.get('grant_type') === 'urn:ietf:params:oauth:grant-type:jwt-bearer'
          ? verifyJwt(form.get('assertion') ?? '', options.publicKey, 'RS256')
          : null;
      if (!jwt || jwt.claims.iss !== options.clientEmail || jwt.claims.aud !== `${service.url}/token`) {
        return json(400, { error: 'invalid_grant', error_description: 'Invalid JWT Signature.' });
      }
      return json(200, { access_token: token, expires_in: 3599, token_type: 'Bearer' });
    }
    if (r.headers.authorization !== `Bearer ${token}`) {
      return json(401, {
        error: { code: 401, message: 'Request had invalid authentication credentials.', status: 'UNAUTHENTICATED' },
      });
    }
    const app = /^(\/upload)?\/androidpublisher\/v3\/applications\/([^/]+)\/edits(.*)$/.exec(path);
    if (!app) return json(404, { error: { code: 404, message: 'Not found', status: 'NOT_FOUND' } });
    const [, upload, packageName, rest] = app;
    if (!upload && r.method === 'POST' && rest === '') {
      const edit = { id: `EDIT${edits.length + 1}`, packageName, cleared: [], images: [], committed: false };
      edits.push(edit);
      return json(200, { id: edit.id, expiryTimeSeconds: String(Math.floor(Date.now() / 1000) + 3600) });
    }
    const inEdit = /^\/([^/:]+)(.*)$/.exec(rest);
    const edit = inEdit && edits.find((e) => e.id === inEdit[1] && e.packageName === packageName);
    if (!edit) return json(404, { error: { code: 404, message: 'Edit not found', status: 'NOT_FOUND' } });
    const tail = inEdit[2];
    const listing = /^\/listings\/([^/]+)\/([^/?]+)(\?uploadType=media)?$/.exec(tail);
    if (!upload && r.method === 'DELETE' && listing) {
      edit.cleared.push(`${listing[1]}/${listing[2]}`);
      return json(200, { deleted: [] });
    }
    if (upload && r.method === 'POST' && listing && listing[3]) {
      edit.images.push({
        listing: `${listing[1]}/${listing[2]}`,
        bytes: r.body,
        contentType: String(r.headers['content-type']),
      });
      const sha256 = crypto.createHash('sha256').update(r.body).digest('hex');
      return json(200, { image: { id: sha256.slice(0, 16), url: 'https://play-lh.example/image', sha256 } });
    }
    if (!upload && r.method === 'POST' && tail === ':commit') {
      const commit = () => {
        edit.committed = true;
        return json(200, { id: edit.id });
      };
      return control.holdCommit ? control.holdCommit.then(commit) : commit();
    }
    return json(404, { error: { code: 404, message: 'Not found', status: 'NOT_FOUND' } });
  });
  return { service, edits, control };
}

// "Hello" in the target language, as the tests expect to read it back.
export const translatedText = (target: string, text: string) => `${text} (${target.toLowerCase()})`;

// DeepL's /v2/translate for one key; the target codes in `refused` are
// answered as DeepL answers a language it does not offer.
// `answered` holds each translation back until it settles, as a slow
// service does.
export async function fakeDeepl(
  key: string,
  refused: readonly string[] = [],
  answered: () => Promise<void> = async () => {},
) {
  return FakeService.start(async (r) => {
    if (r.method !== 'POST' || r.target !== '/v2/translate') return json(404, { message: 'Not found' });
    if (r.headers.authorization !== `DeepL-Auth-Key ${key}`) return { status: 403, body: '{"message":"Forbidden"}' };
    const request = JSON.parse(r.body.toString()) as { target_lang: string; text: string[] };
    if (refused.includes(request.target_lang)) return json(400, { message: "Value for 'target_lang' not supported." });
    await answered();
    return json(200, {
      translations: request.text.map((text) => ({
        detected_source_language: 'EN',
        text: translatedText(request.target_lang, text),
      })),
    });
  });
}

// The Anthropic Messages interface for one key: it reads the target and the
// texts out of the prompt and answers in a fenced block, as the model tends to.
export async function fakeClaude(key: string) {
  return FakeService.start((r) => {
    if (r.method !== 'POST' || r.target !== '/v1/messages') return json(404, { type: 'error' });
    if (r.headers['x-api-key'] !== key) {
      return json(401, { type: 'error', error: { type: 'authentication_error', message: 'invalid x-api-key' } });
    }
    const request = JSON.parse(r.body.toString()) as { messages: { content: string }[] };
    const prompt = request.messages[0].content;
    const target = /from .+ to (\S+)\.\n/.exec(prompt)![1];
    const texts = JSON.parse(prompt.slice(prompt.lastIndexOf('\n') + 1)) as string[];
    const answer = JSON.stringify(texts.map((t) => translatedText(target, t)));
    return json(200, {
      id: 'msg_e2e',
      type: 'message',
      role: 'assistant',
      model: 'claude-sonnet-5',
      content: [{ type: 'text', text: '```json\n' + answer + '\n```' }],
      stop_reason: 'end_turn',
      usage: { input_tokens: 100, output_tokens: 20 },
    });
  });
}

export function md5Hex(bytes: Buffer): string {
  return crypto.createHash('md5').update(bytes).digest('hex');
}
