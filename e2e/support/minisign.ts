// A minisign key pair made fresh for a test run (no secret key is ever
// stored) and signature files in the prehashed form ("ED": Ed25519 over the
// BLAKE2b-512 digest of the file).
import crypto from 'node:crypto';

export interface MinisignKey {
  // The program's update-key setting: base64 of the public-key file.
  publicKeySetting: string;
  sign(data: Buffer, trustedComment?: string): string;
}

export function makeMinisignKey(): MinisignKey {
  const { publicKey, privateKey } = crypto.generateKeyPairSync('ed25519');
  const keyId = crypto.randomBytes(8);
  const raw = Buffer.from(publicKey.export({ format: 'jwk' }).x!, 'base64url');
  const idHex = Buffer.from(keyId).reverse().toString('hex').toUpperCase();
  const keyLine = Buffer.concat([Buffer.from('Ed'), keyId, raw]).toString('base64');
  const file = `untrusted comment: minisign public key ${idHex}\n${keyLine}\n`;
  return {
    publicKeySetting: Buffer.from(file).toString('base64'),
    sign(data, trustedComment = `timestamp:${Math.floor(Date.now() / 1000)}\tfile:tavro`) {
      const digest = crypto.createHash('blake2b512').update(data).digest();
      const signature = crypto.sign(null, digest, privateKey);
      const global = crypto.sign(null, Buffer.concat([signature, Buffer.from(trustedComment)]), privateKey);
      return [
        'untrusted comment: signature from minisign secret key',
        Buffer.concat([Buffer.from('ED'), keyId, signature]).toString('base64'),
        `trusted comment: ${trustedComment}`,
        global.toString('base64'),
        '',
      ].join('\n');
    },
  };
}
