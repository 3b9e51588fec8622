// The interface as a plain web page: no bridge, no command reaches a shell.
import { afterAll, beforeAll, expect, it } from 'vitest';
import { launchChromium, serveDist, type Browser, type StaticServer } from '../support/chromium';

let server: StaticServer;
let browser: Browser;

beforeAll(async () => {
  server = await serveDist();
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

it('runs without the bridge object', async () => {
  const errors: string[] = [];
  browser.page.on('pageerror', (e) => errors.push(String(e)));
  await browser.page.goto(server.url);
  await expect.poll(() => browser.page.textContent('[data-testid=mode]')).toBe('web');
  expect(await browser.page.evaluate(() => '__TAVRO__' in window)).toBe(false);
  expect(await browser.page.title()).toBe('Tavro');
  expect(errors).toEqual([]);
});
